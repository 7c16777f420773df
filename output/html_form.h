// The HTML key (F6): asks "Generate HTML table?", and on Yes writes the
// main browser's page (html_table.h) under the file lock, named after the
// table file; the browser then reads its rows again. The result is not
// shown: a page that could not be written leaves no file.
#pragma once

#include <string>

#include "screens/session.h"

namespace quillon {

// Runs the question and, on Yes, the page. `env`: the file layer the page
// is written through.
void GenerateHtmlTable(Session& session, Env* env = Env::Default());

// The HTML file name for a table file name: its last four characters cut
// (whatever they are) and ".html" appended.
std::string HtmlFileName(const std::string& table_file_name);

}  // namespace quillon
