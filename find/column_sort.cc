#include "find/column_sort.h"

#include "platform/console/alert.h"
#include "screens/grid_view.h"
#include "screens/progress_window.h"

namespace quillon {

void CycleColumnSort(Session& session, const std::string& folder) {
  Table& table = session.table();
  GridView& view = session.run_state().Get<GridView>();
  const int column = session.browser().ColumnPos();
  if (view.sort() != nullptr && view.sort()->field() == column) {
    if (!view.descending()) return view.SetDescending();
    return view.SetSort(nullptr, false);
  }
  Result<std::unique_ptr<ColumnOrder>> built = [&] {
    ProgressWindow progress(session.console(),
                            "Sorting by " + DecodeToUtf8(table.FieldName(column), table.code_page()));
    return ColumnOrder::Build(
        table, column, [&progress](uint64_t read, uint64_t total) { return progress.Tick(read, total); },
        folder);
  }();
  if (!built.ok()) {
    Alert(session.console(), built.status().message());
    return;
  }
  if (*built == nullptr) return;  // stopped: the order stays as it was
  // The build read the records without moving: the grid shows the same
  // record, now among its neighbours in the new order.
  view.SetSort(std::move(*built), false);
}

}  // namespace quillon
