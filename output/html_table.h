// WriteBrowserAsHtml: writes what a table browser shows as one HTML page holding one
// table: a heading row with the browser's column headings and a data row
// for every row the browser's go-top and skip operations reach, each cell
// filled by the column's value operation, so it serves any browser. A
// caller whose columns are a table's own fields may say so, and the rows
// are then made from the table's records in blocks (same bytes, far less
// work per row).
//
// The page streams: it goes out through a write buffer row by row and is
// never held whole. It is written under a temporary name beside the final
// one and renamed into place only when complete, so that a full disk or a
// crash never leaves half a page under the name: there stays the older
// file, or none.
//
// While it runs, a record counter ("17/250") stands at row 0, column 40;
// it is wiped at the end. The browser's data source is left on its first
// row: the caller has the browser re-read its rows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/console/browser.h"
#include "platform/console/console_core.h"
#include "platform/engine/env.h"
#include "platform/engine/table.h"

namespace quillon {

// The name used when the caller gives a blank one.
inline constexpr std::string_view kDefaultHtmlFileName = "TB2HTML.htm";

// Writes the page of `browser` to `file_name` with the caption `title`
// (none when blank). `record_total` is the counter's total (the table's
// record count, also when the browser's order reaches fewer rows). True
// when the page was written whole and has its name; false, with nothing
// shown and no file left behind, when there is no browser or the file could
// not be created or written.
bool WriteBrowserAsHtml(Console& console, Browser* browser, const std::string& file_name,
                        const std::string& title, uint64_t record_total, Env* env = Env::Default());

// The same for a browser whose columns may be the fields of `fields_of`.
// When they are, one for one and in order (BrowserColumn::field), without
// pictures (a memo field showing "<Memo>"), as the main browser's are, the
// rows are made from its records read in large blocks: in record-number
// order straight from the file, never moving the record pointer until the
// end; in an index's order through the record pass, which reads them in
// batches. The page is the same.
bool WriteBrowserAsHtml(Console& console, Browser* browser, const std::string& file_name,
                        const std::string& title, uint64_t record_total, Table& fields_of,
                        Env* env = Env::Default());

// Called now and then with the number of rows written so far; false stops
// the page, which then leaves no file.
using HtmlProgress = std::function<bool(uint64_t rows)>;

// The same, telling `progress` how far the page has come, and giving the
// failure: of the file's creation, a read or a write, or "interrupted"
// when `progress` asked to stop.
Status WriteHtmlPage(Console& console, Browser* browser, const std::string& file_name,
                     const std::string& title, uint64_t record_total, Table& fields_of, Env* env,
                     const HtmlProgress& progress);

}  // namespace quillon
