#include "screens/table_browse.h"

namespace quillon {

long SkipRecords(Table& table, long n) {
  if (n == 0 || (n > 0 && table.Eof())) return 0;
  long moved = static_cast<long>(table.Skip(n));
  if (table.Eof()) {
    table.Skip(-1);
    --moved;
  }
  return moved;
}

std::unique_ptr<TBrowse> TBrowseDB(Console& console, Table& table, int top, int left, int bottom, int right) {
  auto browser = TBrowseNew(console, top, left, bottom, right);
  browser->goTopBlock = [&table] { table.GoTop(); };
  browser->goBottomBlock = [&table] { table.GoBottom(); };
  browser->skipBlock = [&table](long n) { return SkipRecords(table, n); };
  return browser;
}

}  // namespace quillon
