// LinePlan: how a text line of an SDF or delimited copy is made from a
// record's stored bytes, worked out once per copy and then applied to each
// record. Pure: it reads records and writes lines in memory.
//
//   SDF        each field at its full width with no separator: text as
//              stored, numbers right-aligned with "." as decimal point,
//              dates YYYYMMDD (blank when empty), logicals T or F.
//   delimited  fields separated by ",": text without its trailing blanks
//              enclosed in the delimiter, numbers without blanks, dates
//              YYYYMMDD (nothing when empty), logicals T or F.
//
// Every line ends with CR LF. Stored bytes that already are the field's
// text go out as they are, and an SDF line copies fields that lie side by
// side in the record as one run (a whole record often takes one copy),
// then repairs in place the few fields whose bytes were not their text.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/engine/field_info.h"

namespace quillon {

enum class LineKind { kSdf, kDelimited };

class LinePlan {
 public:
  // Field bytes are copied eight at a time, which beats a call to memcpy
  // for the few bytes of a field: a record must have this many readable
  // bytes after its end, and a line's room this many spare.
  static constexpr size_t kSlack = 8;

  // `fields` in output order, with their places in the record; memo
  // fields have no text and must be left out. `delimiter` encloses the
  // texts of a delimited line.
  LinePlan(std::vector<FieldInfo> fields, LineKind kind, char delimiter);
  // The steps point into the plan's own fields.
  LinePlan(const LinePlan&) = delete;
  LinePlan& operator=(const LinePlan&) = delete;

  // The room Write needs: the longest line, its end and the slack.
  size_t room() const { return longest_ + kSlack; }
  // Writes the line of `record` (a whole stored record, deletion mark
  // first) at `at` and returns where it ends.
  char* Write(char* at, std::string_view record) const;

  // Copies a line takes: one per field, less the fields merged into runs.
  size_t step_count() const { return steps_.size(); }

 private:
  // How one piece of the line is made from the record.
  struct Step {
    // kValue: a binary type of a later version, written as its value's text.
    enum Kind { kRaw, kDelimitedText, kNumber, kDate, kLogical, kValue };
    Kind kind;
    size_t offset;  // in the record
    size_t length;
    const FieldInfo* field;
    bool separated = false;  // a "," goes before it (delimited text)
  };
  // A field copied raw into an SDF line and put right where it lies when
  // its stored bytes are not already its text.
  struct Repair {
    Step::Kind kind;
    size_t at;  // in the line
    const FieldInfo* field;
  };

  static Step StepFor(const FieldInfo& field, bool sdf);
  static size_t MostBytes(const Step& step);
  char* PutStep(char* at, const Step& step, std::string_view record) const;
  char* PutValue(char* at, const Step& step, std::string_view record) const;
  static void PutRepair(char* place, const Repair& repair);

  std::vector<FieldInfo> fields_;
  bool sdf_;
  char delimiter_;
  std::vector<Step> steps_;
  std::vector<Repair> repairs_;  // SDF only
  size_t longest_ = 0;           // bytes, line end included
};

}  // namespace quillon
