/*
 * Moves the table through the grid's view of it: the table's own order or a column order, possibly
 * reversed, with an optional filter condition over it. Each move builds a fresh chain of
 * RecordSequence layers, with TableSequence at the bottom and ReversedSequence and
 * FilteredSequence over it, walks the top one and puts the table on the record reached. The filter
 * is tested with the table standing on each candidate. A separate count reads records in blocks,
 * tests the condition on their bytes, and keeps its place in count_ between calls.
 */
#include "screens/grid_view.h"

#include "platform/engine/dbf_field_codec.h"

namespace quillon {
namespace {

using Step = RecordSequence::Step;

// The table's own order: its controlling index, or record-number order.
class TableSequence final : public RecordSequence {
 public:
  TableSequence(Table& table, RecordOrder* order) : table_(table), order_(order) {}
  Step First() override {
    if (order_) return order_->First();
    // Without an index record 1 comes first, or nothing in an empty table.
    return table_.RecCount() > 0 ? Step(std::optional<uint32_t>(1)) : Step(std::nullopt);
  }
  Step Last() override {
    if (order_) return order_->Last();
    return table_.RecCount() > 0 ? Step(std::optional<uint32_t>(table_.RecCount())) : Step(std::nullopt);
  }
  Step Next(uint32_t recno) override {
    if (!order_)
      return recno < table_.RecCount() ? Step(std::optional<uint32_t>(recno + 1)) : Step(std::nullopt);
    if (Status s = StandOn(recno); !s.ok()) return s;
    return order_->Next(recno);
  }
  Step Prev(uint32_t recno) override {
    if (!order_) {
      if (recno <= 1 || table_.RecCount() == 0) return std::optional<uint32_t>();
      // A number past the count steps back to the last record: 10 in a table of 7 gives 7.
      return std::optional<uint32_t>(std::min(recno - 1, table_.RecCount()));
    }
    if (Status s = StandOn(recno); !s.ok()) return s;
    return order_->Prev(recno);
  }

 private:
  // An index finds a record's neighbours by the record's key.
  Status StandOn(uint32_t recno) {
    // The table moves only when it is not already on that record.
    return table_.RecNo() == recno && !table_.Eof() ? Status::Ok() : table_.GoTo(recno);
  }

  Table& table_;
  RecordOrder* order_;
};

// What a record of a block shows an expression: its fields decoded from its
// bytes. Memo fields read as empty: a count does not open every memo.
class RecordBytes final : public RecordContext {
 public:
  explicit RecordBytes(Table& table) : table_(table) {}
  void Show(std::string_view bytes, uint32_t recno) { bytes_ = bytes, recno_ = recno; }

  std::string Alias() const override { return table_.Alias(); }
  int FieldPos(std::string_view name) const override { return table_.FieldPos(name); }
  FieldType TypeOfField(int pos) const override { return table_.TypeOfField(pos); }
  int FieldLength(int pos) const override { return table_.FieldLength(pos); }
  int FieldDecimals(int pos) const override { return table_.FieldDecimals(pos); }
  Value FieldValue(int pos) override {
    const FieldInfo* field = table_.Field(pos);
    if (field == nullptr) return Value::Undefined();
    if (table_.TypeOfField(pos) == FieldType::kMemo) return Value::Memo("");
    return DecodeRecordField(*field, bytes_);
  }
  uint32_t RecNo() const override { return recno_; }
  uint32_t RecCount() override { return table_.RecCount(); }
  // A record's first byte is its deletion flag, and '*' marks it deleted.
  bool Deleted() override { return !bytes_.empty() && bytes_[0] == '*'; }

 private:
  Table& table_;
  std::string_view bytes_;
  uint32_t recno_ = 0;
};

Result<bool> MeetsOn(const Evaluator& condition, RecordContext& record) {
  Result<Value> value = condition.TryEvaluate(record);
  if (!value.ok()) return value.status();
  // A condition that gives anything but a logical is an error naming the record.
  if (value->type != ValueType::kLogical)
    return Status::InvalidArgument("the filter condition does not give .T. or .F. on record " +
                                   std::to_string(record.RecNo()));
  return value->logical;
}

}  // namespace

// top points at base or at one of the optionals inside the same Walk, so a Walk lives on the heap
// and is passed by pointer, keeping those addresses fixed.
struct GridView::Walk {
  Walk(Table& table, RecordOrder* order) : base(table, order) {}
  TableSequence base;
  std::optional<ReversedSequence> reversed;
  std::optional<FilteredSequence> filtered;
  RecordSequence* top = &base;
};

namespace {

// The table on record `recno`. In record-number order the record after the
// current one comes from the block read ahead, so that a filter that
// passes over many records reads them as a pass does, not one by one.
Status StandOn(Table& table, uint32_t recno, bool record_order) {
  // Reads ahead only in record-number order and only onto the record right after the current one;
  // any other step is a plain GoTo.
  if (table.Eof() || table.RecNo() + 1 != recno || !record_order) return table.GoTo(recno);
  Result<int64_t> moved = table.Skip(1, Table::Reading::kAhead);
  return moved.ok() ? Status::Ok() : moved.status();
}

}  // namespace

std::unique_ptr<GridView::Walk> GridView::Sequence(Table& table) {
  RecordOrder* order = sort_ ? &sort_->order() : table.order();
  auto walk = std::make_unique<Walk>(table, order);
  // Reversed below the filter, so the filter tests records in descending order.
  if (sort_ && descending_) walk->top = &walk->reversed.emplace(*walk->top);
  if (filter_) {
    walk->top = &walk->filtered.emplace(*walk->top, [this, &table, order](uint32_t recno) -> Result<bool> {
      // order == nullptr is record-number order, the only case in which StandOn reads ahead.
      if (Status s = StandOn(table, recno, order == nullptr); !s.ok()) return s;
      return Meets(table);
    });
  }
  return walk;
}

namespace {

// The table on `step`'s record, or at its end position when there is none.
Status GoToStep(Table& table, const Step& step) {
  if (!step.ok()) return step.status();
  // An empty step puts the table on RecCount() + 1, its end position.
  return table.GoTo(*step ? **step : table.RecCount() + 1);
}

}  // namespace

Status GridView::GoTop(Table& table) {
  // With no sort or filter the table's own moves are used.
  if (!active()) return table.GoTop();
  return GoToStep(table, Sequence(table)->top->First());
}

Status GridView::GoBottom(Table& table) {
  if (!active()) return table.GoBottom();
  return GoToStep(table, Sequence(table)->top->Last());
}

Result<long> GridView::Skip(Table& table, long n) {
  // Nothing moves for n of 0 or from the end position.
  if (n == 0 || table.Eof()) return 0L;
  const uint32_t from = table.RecNo();
  Result<Walked> walked = quillon::Walk(*Sequence(table)->top, from, n);
  if (!walked.ok()) {
    // The grid stays on the record it stood on.
    IgnoreStatus(table.GoTo(from), "the failure of the move is the one told");
    return walked.status();
  }
  // The walk only reads; the table is put on the record it reached here.
  if (Status s = table.GoTo(walked->recno); !s.ok()) return s;
  return walked->moved;
}

void GridView::SetSort(std::unique_ptr<ColumnOrder> order, bool descending) {
  sort_ = std::move(order);
  // Descending is kept only together with a sort.
  descending_ = sort_ != nullptr && descending;
}

void GridView::SetFilter(std::string text, Evaluator condition) {
  filter_text_ = std::move(text);
  filter_ = std::move(condition);
  Recount();
}

void GridView::ClearFilter() {
  filter_.reset();
  filter_text_.reset();
  Recount();
}

Result<bool> GridView::Meets(Table& table) const {
  if (!filter_) return true;
  return MeetsOn(*filter_, table);
}

Status GridView::CountSome(Table& table, uint32_t records) {
  // There is nothing to count without a filter, and nothing more once the count is done.
  if (!filter_ || count_.done) return Status::Ok();
  std::string block;
  Result<uint32_t> read = table.ReadRecords(count_.next_recno, records, block);
  if (!read.ok()) return read.status();
  RecordBytes record(table);
  const size_t size = table.RecordSize();
  for (uint32_t i = 0; i < *read; ++i) {
    // Each record's bytes are tested with its own record number, counted from where the last call
    // stopped.
    record.Show(std::string_view(block).substr(i * size, size), count_.next_recno + i);
    Result<bool> meets = MeetsOn(*filter_, record);
    if (!meets.ok()) return meets.status();
    if (*meets) ++count_.meeting;
  }
  count_.next_recno += *read;
  // A short read means the end was reached: 100 asked from record 951 of 1000 gives 50, and the
  // count is done.
  if (*read < records) count_.done = true;
  return Status::Ok();
}

std::string GridView::SortText(const Table& table) const {
  if (!sort_) return "";
  // Gives e.g. "NAME ascending", or nothing without a sort.
  return table.FieldName(sort_->field()) + (descending_ ? " descending" : " ascending");
}

std::string GridView::Description(const Table& table) const {
  std::string text = SortText(table);
  // Joined with a comma, as in "NAME descending, filter AGE > 30".
  if (filter_text_) text += (text.empty() ? "" : ", ") + std::string("filter ") + *filter_text_;
  return text;
}

}  // namespace quillon
