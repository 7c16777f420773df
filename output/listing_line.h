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

 private:
  enum class Kind { kText, kNumber, kDate, kLogical, kGeneral };
  struct Column {
    int position;
    Kind kind;
    size_t offset = 0, length = 0;
    int decimals = 0;
  };
  using ByteTexts = std::array<std::string, 256>;
  // A byte's printed text, copied whole: UTF-8 takes at most four bytes.
  struct PrintedByte {
    char bytes[4];
    uint8_t size;
  };

  // The most bytes the fast way writes for the column's value.
  size_t MostFastBytes(const Column& column) const;
  static void AppendGeneral(std::string& line, Table& table, const OutputSwitches& out, int position);

  std::vector<Column> columns_;
  size_t most_fast_bytes_ = 0;  // of all the columns together
  StoredDateText dates_;
  std::array<PrintedByte, 256> text_bytes_{};  // what each byte of a text prints as
  bool ascii_as_is_ = true;                    // printable ASCII prints as itself
  ByteTexts logical_bytes_;  // what a logical stored as each byte prints as, blanks included
};

}  // namespace quillon
