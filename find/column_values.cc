/*
 * Counts each distinct value of the grid's current column over the whole table, then lists them
 * most frequent first so that one can be picked as a filter. ShowColumnValues rejects memo columns
 * and runs CountColumnValues under a progress window, which feeds each record's field bytes into a
 * ValueTally. PickValue then draws the tally as a pick list, and the chosen value's stored bytes
 * become an exact-match condition through ConditionFor and ApplyFilter. Stopping the count or
 * pressing Esc in the list leaves the filter unchanged.
 */
#include "find/column_values.h"

#include <algorithm>

#include "find/filter_condition.h"
#include "find/filter_form.h"
#include "platform/console/alert.h"
#include "platform/console/pick_list.h"
#include "platform/engine/dbf_field_codec.h"
#include "screens/centre_text.h"
#include "screens/progress_window.h"
#include "screens/record_alerts.h"
#include "screens/saved_screen.h"

namespace quillon {

// A value already in the map is still counted after the limit is reached; only new values spill
// into others_. With a limit of 2 and the values A, B, C, A, the result is A=2, B=1 and others=1.
void ValueTally::Add(std::string_view value) {
  auto found = counts_.find(std::string(value));
  if (found != counts_.end()) {
    ++found->second;
  } else if (counts_.size() < max_distinct_) {
    counts_.emplace(value, 1);
  } else {
    ++others_;
  }
}

std::vector<std::pair<std::string, uint64_t>> ValueTally::MostFrequent() const {
  std::vector<std::pair<std::string, uint64_t>> values(counts_.begin(), counts_.end());
  // Ties are ordered by byte order so the list is stable. The counts {B:5, X:3, A:3} come out as
  // B, A, X.
  std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  return values;
}

namespace {

constexpr std::string_view kListColour = "N/W,W+/N";
constexpr uint32_t kRecordsPerRead = 4096;
constexpr int kLeft = 14, kRight = 65;
constexpr int kCountWidth = 11;

}  // namespace

Result<bool> CountColumnValues(Table& table, const FieldInfo& field, ValueTally& tally,
                               const std::function<bool(uint64_t read, uint64_t total)>& progress) {
  const uint32_t total = table.RecCount();
  const size_t size = table.RecordSize();
  std::string block;
  for (uint32_t recno = 1; recno <= total;) {
    // Progress is told before each block, with the records read so far, so a stop takes effect at
    // the next block boundary at the latest.
    if (progress(recno - 1, total)) return false;
    Result<uint32_t> read = table.ReadRecords(recno, kRecordsPerRead, block);
    if (!read.ok()) return read.status();
    // A read that returns no records ends the count even if fewer than RecCount records were read.
    if (*read == 0) break;
    for (uint32_t i = 0; i < *read; ++i) {
      // Record i of the block starts at i * size; the field's bytes lie at its offset within that
      // record.
      tally.Add(std::string_view(block).substr(i * size + static_cast<size_t>(field.offset),
                                               static_cast<size_t>(field.length)));
    }
    recno += *read;
  }
  return true;
}

namespace {

// A value as the grid would show it, in the text code page.
std::string ShownValue(Console& console, const FieldInfo& field, const std::string& bytes) {
  // Only dates and logicals are decoded and formatted; all other types are listed as their stored
  // bytes.
  if (field.type == FieldType::kDate || field.type == FieldType::kLogical)
    return console.FormatPicture(DecodeFieldValue(field, bytes), "");
  return bytes;
}

// One line of the list: the value, cut to fit, then its count.
std::string ListLine(std::string value, uint64_t count, int width) {
  // With the list width of 50, the value takes 39 columns and the count is right-aligned in the
  // last 11. A count longer than 11 digits is appended without padding.
  const size_t value_width = static_cast<size_t>(width - kCountWidth);
  value.resize(value_width, ' ');
  std::string number = std::to_string(count);
  return value +
         std::string(static_cast<size_t>(kCountWidth) - std::min<size_t>(number.size(), kCountWidth), ' ') +
         number;
}

// The list over the grid; the chosen value's bytes, nothing after Esc.
std::optional<std::string> PickValue(Session& session, const FieldInfo& field, const ValueTally& tally) {
  Console& console = session.console();
  const auto values = tally.MostFrequent();
  const int width = kRight - kLeft - 1;
  std::vector<std::string> items;
  items.reserve(values.size() + 1);
  for (const auto& [bytes, count] : values)
    items.push_back(ListLine(ShownValue(console, field, bytes), count, width));
  if (tally.others() > 0) items.push_back(ListLine("(other values)", tally.others(), width));

  // The box grows with the number of items but stops three rows above the bottom of the screen;
  // PickList is expected to scroll any items that do not fit.
  const int top = 3, bottom = std::min(console.MaxRow() - 3, top + 1 + static_cast<int>(items.size()));
  SavedScreen saved(console);
  console.SetColour(kListColour);
  console.Box(top, kLeft, bottom, kRight, U"╔═╗║╝═╚║ ");
  console.Write(
      top, kLeft + 1,
      CentreText(" Values of " + DecodeToUtf8(field.name, session.table().code_page()) + " ", width, "═"));
  const int chosen = PickList(console, top + 1, kLeft + 1, bottom - 1, kRight - 1, items);
  saved.Restore();
  // PickList's result is 1-based. A result outside 1..values.size(), including the "(other
  // values)" line, gives nothing.
  if (chosen < 1 || static_cast<size_t>(chosen) > values.size()) return std::nullopt;
  return values[static_cast<size_t>(chosen) - 1].first;
}

}  // namespace

void ShowColumnValues(Session& session) {
  Console& console = session.console();
  Table& table = session.table();
  const int column = session.browser().ColumnPos();
  const FieldInfo* field = table.Field(column);
  if (field == nullptr) return;
  if (table.TypeOfField(column) == FieldType::kMemo) {
    Alert(console, "A memo column has no values to list");
    return;
  }
  ValueTally tally;
  Result<bool> counted = [&] {
    ProgressWindow progress(console,
                            "Counting the values of " + DecodeToUtf8(field->name, table.code_page()));
    return CountColumnValues(table, *field, tally, [&progress](uint64_t read, uint64_t total) {
      return progress.Tick(read, total);
    });
  }();
  // A read error is reported, while a stopped count returns silently.
  if (!counted.ok()) return ShowReadFailure(console, counted.status());
  if (!*counted) return;
  // Both parts of the tally are empty only when no record was read.
  if (tally.MostFrequent().empty() && tally.others() == 0) {
    Alert(console, "The table holds no records");
    return;
  }
  std::optional<std::string> value = PickValue(session, *field, tally);
  if (value)
    ApplyFilter(session, ConditionFor(field->name, table.TypeOfField(column), *value, ValueMatch::kExactly));
}

}  // namespace quillon
