#include "platform/engine/line_plan.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/base/date.h"
#include "platform/base/value.h"
#include "platform/engine/binary_field_text.h"
#include "platform/engine/byte_marks.h"
#include "platform/engine/dbf_field_codec.h"
#include "platform/engine/expr/text_util.h"
#include "platform/engine/logical_field.h"
#include "platform/engine/number_field_text.h"

namespace quillon {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr size_t kSlack = LinePlan::kSlack;

// Each writer puts its text at `at` and returns where it ended.
char* Put(char* at, std::string_view bytes) {
  std::memcpy(at, bytes.data(), bytes.size());
  return at + bytes.size();
}

// Reads and writes up to kSlack bytes past the end (see LinePlan::kSlack).
char* PutField(char* at, std::string_view bytes) {
  static_assert(kSlack >= 8);
  for (size_t i = 0; i < bytes.size(); i += 8) std::memcpy(at + i, bytes.data() + i, 8);
  return at + bytes.size();
}

// Without its trailing blanks.
std::string_view TextOf(std::string_view raw) {
  if (raw.size() > kMostMarkedBytes) return TrimRight(raw);
  return raw.substr(0, raw.size() - TrailingCount(MarkBytes(raw).blanks, raw.size()));
}

// The number's text at the field's width (SDF) or without its blanks
// (delimited); stored bytes that already are the text go out as stored.
// Text made from damaged bytes (decimals as many as the width, or more)
// may be wider than the field: it is cut to the width, as an SDF line
// cuts it, and never runs past the line's room.
char* PutNumber(char* at, const FieldInfo& field, std::string_view raw, bool trimmed) {
  size_t start = NumberTextStart(raw, field.decimals);
  if (start != std::string_view::npos) return PutField(at, trimmed ? raw.substr(start) : raw);
  std::string text = NumberFieldText(field, raw);
  std::string_view shown = trimmed ? TrimRight(TrimLeft(text)) : std::string_view(text);
  return Put(at, shown.substr(0, raw.size()));
}

// Eight digits, not all zero: a date whose stored bytes are its text.
bool IsStoredDate(std::string_view raw) {
  return raw.size() == 8 && MarkBytes(raw).digits == 0xFF && raw != "00000000";
}

// YYYYMMDD as stored; an empty or unreadable date is eight blanks (SDF) or
// nothing (delimited).
char* PutDate(char* at, const FieldInfo& field, std::string_view raw, bool blank_is_empty) {
  if (IsStoredDate(raw)) return PutField(at, raw);
  Date date = DecodeFieldValue(field, raw).date;
  if (date.empty() && blank_is_empty) return at;
  return Put(at, date.Dtos());
}

char LogicalLetter(std::string_view raw) { return StoredLogicalIsTrue(raw) ? 'T' : 'F'; }

}  // namespace

LinePlan::Step LinePlan::StepFor(const FieldInfo& field, bool sdf) {
  Step step{Step::kRaw, static_cast<size_t>(field.offset), static_cast<size_t>(field.length), &field};
  switch (field.type) {
    case FieldType::kNumeric:
    case FieldType::kFloat:
      step.kind = Step::kNumber;
      break;
    case FieldType::kInteger:
    case FieldType::kDouble:
    case FieldType::kCurrency:
    case FieldType::kDateTime:
    case FieldType::kVarChar:
    case FieldType::kBinary:
      step.kind = Step::kValue;
      break;
    case FieldType::kDate:
      step.kind = Step::kDate;
      break;
    case FieldType::kLogical:
      step.kind = Step::kLogical;
      break;
    case FieldType::kCharacter:
    case FieldType::kMemo:
    case FieldType::kUnknown:
      step.kind = sdf ? Step::kRaw : Step::kDelimitedText;
      break;
  }
  return step;
}

// The most bytes a step writes into a line: a text as stored (with its
// delimiters in delimited text), a number at its field's width, a date at
// eight places, a logical at one. An SDF step writes exactly that many.
size_t LinePlan::MostBytes(const Step& step) {
  switch (step.kind) {
    case Step::kDelimitedText:
      return step.length + 2;
    case Step::kDate:
      return 8;
    case Step::kLogical:
      return 1;
    case Step::kValue:
      return LongestValueText(*step.field) + 2;
    default:
      return step.length;
  }
}

// An SDF line keeps every field at a fixed width, so a field whose text is
// as wide as its stored bytes is copied raw (and repaired in place when
// needed), and raw fields side by side in the record merge into one step.
LinePlan::LinePlan(std::vector<FieldInfo> fields, LineKind kind, char delimiter)
    : fields_(std::move(fields)), sdf_(kind == LineKind::kSdf), delimiter_(delimiter) {
  size_t at = 0;
  for (const FieldInfo& field : fields_) {
    Step step = StepFor(field, sdf_);
    if (sdf_ && step.kind == Step::kValue) step.length = static_cast<size_t>(ShownWidth(field));
    if (sdf_ && step.kind != Step::kValue && MostBytes(step) == step.length) {
      if (step.kind != Step::kRaw) repairs_.push_back({step.kind, at, step.field});
      step.kind = Step::kRaw;
    }
    const size_t most = sdf_ && step.kind == Step::kValue ? step.length : MostBytes(step);
    at += most;  // the place in the line (SDF only)
    longest_ += most + (sdf_ ? 0 : 1);
    if (step.kind == Step::kRaw && !steps_.empty() && steps_.back().kind == Step::kRaw &&
        steps_.back().offset + steps_.back().length == step.offset) {
      steps_.back().length += step.length;
      continue;
    }
    step.separated = !sdf_ && !steps_.empty();
    steps_.push_back(step);
  }
  longest_ += kLineEnd.size();
}

// Inline: called for every field of every line, only from Write.
inline char* LinePlan::PutStep(char* at, const Step& step, std::string_view record) const {
  // Field offsets and lengths were checked against the record length when
  // the table was opened.
  std::string_view raw(record.data() + step.offset, step.length);
  switch (step.kind) {
    case Step::kRaw:
      return PutField(at, raw);
    case Step::kNumber:
      return PutNumber(at, *step.field, raw, !sdf_);
    case Step::kDate:
      return PutDate(at, *step.field, raw, !sdf_);
    case Step::kLogical:
      *at = LogicalLetter(raw);
      return at + 1;
    case Step::kDelimitedText:
      *at = delimiter_;
      at = PutField(at + 1, TextOf(raw));
      *at = delimiter_;
      return at + 1;
    case Step::kValue:
      return PutValue(at, step, record);
  }
  return at;
}

// The value's text: at the shown width in SDF, numbers bare and text
// delimited otherwise (a null is blank or empty).
char* LinePlan::PutValue(char* at, const Step& step, std::string_view record) const {
  const Value value = DecodeRecordField(*step.field, record);
  const bool number = value.type == ValueType::kNumeric;
  std::string text = ValueTextOf(value);
  if (sdf_) {
    text.resize(step.length, ' ');
    return Put(at, text);
  }
  if (number) return Put(at, TrimRight(TrimLeft(text)));
  *at = delimiter_;
  at = Put(at + 1, TrimRight(text));
  *at = delimiter_;
  return at + 1;
}

inline void LinePlan::PutRepair(char* place, const Repair& repair) {
  const FieldInfo& field = *repair.field;
  std::string_view shown(place, static_cast<size_t>(field.length));
  switch (repair.kind) {
    case Step::kNumber:
      if (!IsNumberFieldText(shown, field.decimals)) {
        std::string text = NumberFieldText(field, shown);
        std::copy_n(text.data(), std::min(text.size(), shown.size()), place);
      }
      break;
    case Step::kDate:
      if (!IsStoredDate(shown)) PutDate(place, field, shown, false);
      break;
    case Step::kLogical:
      *place = LogicalLetter(shown);
      break;
    default:
      break;
  }
}

char* LinePlan::Write(char* at, std::string_view record) const {
  char* end = at;
  for (const Step& step : steps_) {
    *end = ',';  // kept only where the step asks for a separator
    end = PutStep(end + step.separated, step, record);
  }
  for (const Repair& repair : repairs_) PutRepair(at + repair.at, repair);
  return Put(end, kLineEnd);
}

}  // namespace quillon
