// The data rows of a page whose columns are a table's own fields, made
// straight from the bytes of each record: the same bytes, cell for cell, as
// the general cells (AppendHtmlCell) give for the values those fields
// decode to, a memo field's cell being the text "<Memo>".
//
// Text goes through the encoder's byte table; a number whose stored bytes
// already are its text (number_field_text.h) and a date of eight digits of
// a real date are written from their own digits. Anything else — a number
// a writer padded oddly, a date field of another width, text of a UTF-8
// table — takes the general way for that cell alone. Pure: rows are
// written into memory the caller provides.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "output/html_page.h"
#include "platform/engine/byte_marks.h"
#include "platform/engine/field_info.h"
#include "platform/engine/stored_date_text.h"

namespace quillon {

class HtmlRecordRows {
 public:
  // `format` must outlive the writer.
  HtmlRecordRows(const std::vector<FieldInfo>& fields, const HtmlCellFormat& format);

  // The most bytes a row of this table takes.
  size_t max_row_bytes() const { return max_row_bytes_; }
  // Writes the data row of `record` (the record's bytes, deletion mark
  // first) at `out`, which has room for max_row_bytes(); gives the end.
  char* PutRow(char* out, std::string_view record) const;

 private:
  // kWholeRecord: a field whose value the record's null flags or length
  // flags decide, not its bytes alone.
  enum class Kind { kText, kNumber, kDate, kLogical, kMemo, kGeneral, kWholeRecord };
  struct Column {
    FieldInfo field;
    Kind kind;
  };

  // The bytes of a text of at most kMostMarkedBytes that may not stand as
  // they are, and its blanks: one bit per byte.
  struct TextMarks {
    uint64_t other = 0, blanks = 0;
  };
  TextMarks MarkText(std::string_view text) const;
  // Which of sixteen bytes are printable ASCII the page writes otherwise.
  uint64_t EscapedMarks(byte_marks_detail::Chunk chunk) const;
  char* PutText(char* out, std::string_view bytes) const;
  char* PutNumber(char* out, const FieldInfo& field, std::string_view bytes) const;
  char* PutDate(char* out, const FieldInfo& field, std::string_view bytes) const;
  char* PutGeneral(char* out, const FieldInfo& field, std::string_view bytes) const;
  char* PutValue(char* out, const Value& value) const;

  const HtmlCellFormat& format_;
  std::vector<Column> columns_;
  StoredDateText dates_;
  std::string memo_cell_, yes_cell_, no_cell_;
  bool numbers_as_is_ = false;          // digits, "-", "." and blanks stand for themselves
  std::array<bool, 256> byte_as_is_{};  // bytes that stand for themselves
  // The printable ASCII bytes that do not; MarkText is used only when
  // they all have a place here.
  std::array<char, 8> escaped_{};
  size_t escaped_count_ = 0;
  bool text_marked_ = true;
  size_t max_row_bytes_ = 0;
};

}  // namespace quillon
