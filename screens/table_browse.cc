#include "screens/table_browse.h"

#include "platform/console/alert.h"
#include "screens/record_alerts.h"

namespace quillon {

Result<long> SkipRecords(Table& table, long n) {
  if (n == 0 || (n > 0 && table.Eof())) return 0L;
  // Fresh reads: the grid shows what the file holds when the user moves.
  Result<int64_t> moved = table.Skip(n, Table::Reading::kFresh);
  if (!moved.ok()) return moved.status();
  long total = static_cast<long>(*moved);
  // Only a forward skip can run onto the end position; a backward one in an
  // empty table rests there and has moved nothing.
  if (n > 0 && table.Eof()) {
    Result<int64_t> back = table.Skip(-1);
    if (!back.ok()) return back.status();
    --total;
  }
  return total;
}

std::unique_ptr<Browser> MakeTableBrowser(Console& console, Table& table, int top, int left, int bottom,
                                          int right, GridView* view) {
  auto browser = MakeBrowser(console, top, left, bottom, right);
  Browser* grid = browser.get();  // the browser owns the blocks that point back at it
  // A move the table cannot make is told once, not at every redraw that runs
  // into it; the grid then shows what the table could reach. A file changed
  // under the grid is told each time it is found: the table takes up what
  // the file holds, and the grid is laid out again on it.
  auto told = std::make_shared<bool>(false);
  auto tell = [&console, &table, grid, told](const Status& status) {
    if (status.code() == Status::Code::kChanged) {
      Alert(console, kTableTakenUpAgainText);
      IgnoreStatus(table.Reopen(),
                   "when no table can be read under the name any more, the table stays on the file it has, "
                   "as that file is now");
      grid->RefreshAll();
      return;
    }
    if (status.ok() || *told) return;
    *told = true;
    ShowReadFailure(console, status);
  };
  browser->to_first_row = [&table, tell, view] { tell(view ? view->GoTop(table) : table.GoTop()); };
  browser->to_last_row = [&table, tell, view] { tell(view ? view->GoBottom(table) : table.GoBottom()); };
  browser->skip_rows = [&table, tell, view](long n) {
    Result<long> moved = view && view->active() ? view->Skip(table, n) : SkipRecords(table, n);
    tell(moved.status());
    return moved.ok() ? *moved : 0L;
  };
  return browser;
}

int CurrentField(const Browser& browser) {
  const std::shared_ptr<BrowserColumn> column = browser.GetColumn(browser.ColumnPos());
  return column ? column->field : 0;
}

}  // namespace quillon
