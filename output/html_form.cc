#include "output/html_form.h"

#include "output/html_table.h"
#include "output/output_form.h"
#include "platform/console/alert.h"

namespace quillon {

void GenerateHtmlTable(Session& session, Env* env) {
  Console& console = session.console();
  if (Alert(console, "Generate HTML table?", {"Yes", "No"}) != 1) return;
  Table& table = session.table();
  if (!table.LockFile().ok()) {
    Alert(console, kFileLockRefusedText);
    return;
  }
  // The session's browser is the main browser, whose columns are the
  // table's fields.
  WriteBrowserAsHtml(console, &session.browser(), HtmlFileName(session.file_name()), session.file_name(),
                     table.RecCount(), table, env);
  table.UnlockAll();
  session.browser().RefreshAll();
}

std::string HtmlFileName(const std::string& table_file_name) {
  // Characters, not bytes: a name may hold UTF-8.
  size_t cut = table_file_name.size();
  for (int chars = 0; chars < 4 && cut > 0; ++chars) {
    do {
      --cut;
    } while (cut > 0 && (static_cast<unsigned char>(table_file_name[cut]) & 0xC0) == 0x80);
  }
  return table_file_name.substr(0, cut) + ".html";
}

}  // namespace quillon
