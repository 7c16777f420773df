#include "records/cell_edit.h"

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/decimal.h"
#include "platform/console/field_entry.h"
#include "platform/engine/dbf_field_codec.h"
#include "platform/engine/field_block.h"
#include "records/index_key.h"
#include "records/memo_window.h"
#include "screens/record_alerts.h"
#include "screens/table_changed.h"

namespace quillon {
namespace {

constexpr std::string_view kMemoMarker = "<Memo>";
constexpr std::string_view kUnreadableMemoWindowText = "This memo cannot be read";

bool IsMoveKey(const Key& key) {
  return key.Is(KeyName::kUp) || key.Is(KeyName::kDown) || key.Is(KeyName::kPgUp) || key.Is(KeyName::kPgDn);
}

// After an edit that moved the record in the index order: the grid is read
// again around it, and the highlight goes up while the rows above still
// sort after the edited key.
void FollowEditedRecord(Browser& browser, Table& table, const IndexKeyProbe& key, const Value& edited_key) {
  browser.RefreshAll();
  browser.ForceStable();
  for (;;) {
    std::optional<Value> current = key.Current();
    if (!current || CompareKeys(*current, edited_key) <= 0 || browser.HitTop()) break;
    const uint32_t before = table.RecNo();
    browser.Up();
    browser.ForceStable();
    if (table.RecNo() == before) break;
  }
}

// The digits of a stored number that has more of them than an exact
// decimal holds; 0 for any other value. Such a number reads as zero: an
// entry would open at 0 and lose the digits.
size_t DigitsBeyondExact(const Value& value) {
  if (value.type != ValueType::kNumeric || value.stored_text.empty()) return 0;
  size_t digits = 0;
  for (char c : value.stored_text) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      ++digits;
    } else if (std::string_view(" +-.,\0", 6).find(c) == std::string_view::npos) {
      return 0;  // no number at all: the entry may write one over it
    }
  }
  return digits > static_cast<size_t>(Decimal::kMaxDigits) ? digits : 0;
}

// Why a field cannot take any value, or ok. Its own value is what an entry
// left unchanged writes back, so a field that cannot hold that (a foreign
// type, a date of a width other than 8) would refuse whatever is typed.
Status FieldWritable(Table& table, int field) {
  const FieldInfo* info = table.Field(field);
  if (info == nullptr || info->type == FieldType::kMemo) return Status::Ok();
  const Value value = table.FieldGet(field);
  if (size_t digits = DigitsBeyondExact(value); digits > 0) {
    return Status::InvalidArgument(info->name + " holds " + std::to_string(digits) + " digits; at most " +
                                   std::to_string(Decimal::kMaxDigits) + " can be edited");
  }
  return EncodeFieldValue(*info, value).status();
}

// The memo of a memo field, or why it cannot be shown; a character field
// that holds the memo marker shows its own text.
std::string MemoWindowText(Table& table, int field) {
  if (table.TypeOfField(field) != FieldType::kMemo) return table.FieldGet(field).text;
  const Status& memo_file = table.memo_status();
  if (!memo_file.ok()) return std::string(kMemoFileProblemText) + ":\r\n" + memo_file.message();
  Result<std::string> memo = table.MemoText(field);
  if (!memo.ok()) return std::string(kUnreadableMemoWindowText) + ":\r\n" + memo.status().message();
  return std::move(*memo);
}

}  // namespace

std::string EntryPicture(ValueType type) {
  switch (type) {
    case ValueType::kNumeric:
      return "@9";
    case ValueType::kDate:
      return "@D";
    case ValueType::kLogical:
      return "Y";
    default:
      return "";
  }
}

void EditCellInPlace(Session& session) {
  Console& console = session.console();
  Table& table = session.table();
  Browser& browser = session.browser();

  console.SetCursor(2);
  while (!browser.Stabilize()) {
  }
  std::shared_ptr<BrowserColumn> column = browser.GetColumn(browser.ColumnPos());
  if (!column) return;
  const std::string picture = EntryPicture(column->block(std::nullopt).type);
  // The grid's own blocks only read. The field goes by its number, the one
  // the column shows: a table may repeat a name.
  Status written_status;
  FieldAccessor field = MakeFieldAccessor(
      table, column->field, [&written_status](const Status& outcome) { written_status = outcome; });
  std::vector<FieldEntry> entries;
  entries.emplace_back(console.row(), console.col(), field, column->heading, picture, "W+/BG,GR+/B");
  entries.back().right = browser.RightColumn();  // a wide field scrolls inside the grid, off the frame

  const IndexKeyProbe key(table, console.settings().date_format);
  const std::optional<Value> key_before = key.Current();
  const bool written = RunEntryForm(console, entries);
  const Key leaving_key = console.last_key();  // before an alert reads keys of its own
  console.SetCursor(0);
  if (written) ReportWriteOutcome(session, written_status);
  const std::optional<Value> key_after = key.Current();

  if (key_after && !SameKey(key_before, key_after)) {
    FollowEditedRecord(browser, table, key, *key_after);
  } else {
    browser.RefreshCurrent();
    browser.ForceStable();
  }
  if (IsMoveKey(leaving_key)) console.PushKeys({leaving_key});
}

void EnterCell(Session& session) {
  Table& table = session.table();
  Browser& browser = session.browser();
  std::shared_ptr<BrowserColumn> column = browser.GetColumn(browser.ColumnPos());
  if (!column || column->field == 0) return;

  const Value value = column->block(std::nullopt);
  if (value.is_text() && value.text == kMemoMarker) {
    ShowMemoWindow(session.console(), column->heading, MemoWindowText(table, column->field));
    return;
  }
  if (!table.Eof() && !RefuseReadOnly(session.console(), table)) {
    if (Status writable = FieldWritable(table, column->field); !writable.ok()) {
      ShowWriteFailure(session.console(), table, writable);
    } else if (Status locked = table.LockRecord(); locked.ok()) {
      EditCellInPlace(session);
      table.UnlockAll();
    } else {
      ReportLockRefusal(session, locked);
    }
  }
  session.browser().RefreshAll();
}

}  // namespace quillon
