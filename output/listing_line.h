// ListingLine: the printed text of one record's values in a listing (each
// value followed by two blanks), made straight from the record's bytes for
// the fields whose stored bytes tell their text: text through a table of
// what each byte prints as, numbers stored as they show, dates of eight
// real digits, logicals by their one byte. Every other value (a memo, a
// number a writer padded oddly, a blank or damaged date, a name the table
// lacks, any value of a UTF-8 table) takes the general way of the output
// stream for that value alone, so the text is the same byte for byte as
// the stream gives for the values.
//
// The general way builds a typed value, its text and its printed form for
// every value; a listing of a million records spent almost all its time
// there.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "output/output_switches.h"
#include "platform/engine/stored_date_text.h"
#include "platform/engine/table.h"

namespace quillon {

class ListingLine {
 public:
  // The values of `positions` (0: a name the table lacks) of `table`, as
  // `out` prints them (its code page and date format).
  ListingLine(Table& table, const std::vector<int>& positions, const OutputSwitches& out);

  // Appends the printed text of the values of `table`'s current record,
  // as `out` prints them (the stream the line was made for, or one of the
  // same code page and date format).
  void Append(std::string& line, Table& table, const OutputSwitches& out) const;

  // Whether every value comes from the record's bytes alone (no memo, no
  // name the table lacks): then Put can make the text of records read in
  // blocks, away from the table.
  bool reads_records_only() const { return reads_records_only_; }
  // The most bytes Put writes.
  size_t most_line_bytes() const { return most_line_bytes_; }
  // Writes the text Append would append for `record` (its deletion mark,
  // then its fields) at `out`, which has room for most_line_bytes(); gives
  // the end. Only when reads_records_only(). Reads nothing but the line and
  // `out` (the stream the line was made for): two threads may call it at
  // once.
  char* Put(char* out, std::string_view record, const OutputSwitches& stream) const;

 private:
  enum class Kind { kText, kNumber, kDate, kLogical, kGeneral };
  struct Column {
    int position = 0;
    Kind kind = Kind::kGeneral;
    size_t offset = 0, length = 0;
    int decimals = 0;
    FieldInfo field;                // the table's field, when it has one
    size_t most_general_bytes = 0;  // of its text made the general way
  };
  using ByteTexts = std::array<std::string, 256>;
  // A byte's printed text, copied whole: UTF-8 takes at most four bytes.
  struct PrintedByte {
    char bytes[4];
    uint8_t size;
  };

  // The most bytes the fast way writes for the column's value, and the
  // general way for a field's.
  size_t MostFastBytes(const Column& column) const;
  size_t MostGeneralBytes(const FieldInfo& field) const;
  // The column's value the fast way at `end`; nullptr when it takes the
  // general way.
  char* PutFast(char* end, const Column& column, std::string_view record) const;
  static void AppendGeneral(std::string& line, Table& table, const OutputSwitches& out, int position);

  std::vector<Column> columns_;
  size_t most_fast_bytes_ = 0;  // of all the columns together
  size_t most_line_bytes_ = 0;  // of all the columns, either way
  bool reads_records_only_ = true;
  StoredDateText dates_;
  std::array<PrintedByte, 256> text_bytes_{};  // what each byte of a text prints as
  bool ascii_as_is_ = true;                    // printable ASCII prints as itself
  ByteTexts logical_bytes_;  // what a logical stored as each byte prints as, blanks included
};

}  // namespace quillon
