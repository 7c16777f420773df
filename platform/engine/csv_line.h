// CsvLine: how a line of a CSV copy (RFC 4180) is made from a record's
// stored bytes, worked out once per copy and applied to each record. Pure:
// it reads records and appends lines to a string.
//
//   header     the field names, in output order
//   text       decoded from the table's code page into UTF-8, without its
//              trailing blanks (and the NUL bytes some writers pad with)
//   number     its stored digits without blanks; nothing when blank
//   date       YYYY-MM-DD; nothing when blank
//   logical    T or F; nothing when blank or "?"
//   memo       its whole text, decoded like a text field
//
// A value holding a comma, a double quote, a CR or an LF is enclosed in
// double quotes, its quotes doubled. Control bytes stay what they are (a
// CSV carries data, not screen glyphs); a UTF-8 table's malformed bytes
// become U+FFFD, so the line is always valid UTF-8. Every line ends CR LF.
// With the deleted column, each line starts with "*" for a deleted record
// and nothing for another, under the heading "deleted".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/code_page.h"
#include "platform/engine/field_info.h"

namespace quillon {

class CsvLine {
 public:
  // `fields` in output order, with their places in the record.
  CsvLine(std::vector<FieldInfo> fields, CodePage page, bool deleted_column);

  // Appends the heading line.
  void AppendHeader(std::string& out) const;
  // Appends the line of `record` (a whole stored record, deletion mark
  // first). `memos` holds the texts of the memo fields, in output order,
  // as stored (in the code page); it may be empty when there is none.
  void AppendRecord(std::string& out, std::string_view record,
                    const std::vector<std::string>& memos = {}) const;

  // For writers that build their bytes in place: the most bytes the line
  // of a record with these memos takes, and the line written at `out`,
  // which has that room; gives the end.
  size_t MaxLineBytes(const std::vector<std::string>& memos = {}) const;
  char* PutRecord(char* out, std::string_view record, const std::vector<std::string>& memos = {}) const;

  bool has_memos() const { return memo_count_ > 0; }

 private:
  struct ByteText {
    char bytes[4];
    uint8_t size;
  };
  // A value's most bytes: quotes, each byte doubled or decoded (three
  // bytes at most), the comma, and one more for the last byte's copy of a
  // whole ByteText.
  static size_t MaxValueBytes(size_t bytes) { return 4 + 3 * bytes; }
  char* PutValue(char* out, std::string_view bytes) const;
  char* PutDecoded(char* out, std::string_view bytes) const;
  // The value of a field whose stored type letter is `kind`.
  char* PutField(char* out, char kind, std::string_view bytes) const;
  // The same for a field of at most kMostMarkedBytes bytes whose kept bytes
  // all stand for themselves: copied as they are, in one piece; nullptr
  // when the field needs the general way (PutField).
  char* PutPlainField(char* out, char kind, std::string_view bytes) const;

  // The marks of a record's first kMarkedRecordBytes bytes (or fewer),
  // made once for all its fields, and those of one field read off them.
  static constexpr size_t kMarkedRecordBytes = 256;
  struct FieldMarks {
    uint64_t blanks = 0, digits = 0, special = 0;
  };
  struct RecordMarks {
    uint64_t blanks[kMarkedRecordBytes / 64] = {};
    uint64_t digits[kMarkedRecordBytes / 64] = {};
    uint64_t special[kMarkedRecordBytes / 64] = {};
    FieldMarks Of(size_t offset, size_t length) const;
  };
  static RecordMarks MarkRecord(std::string_view bytes);
  // The value of a field the record's marks cover: its kept bytes copied
  // in one piece when they all stand for themselves, a date of eight
  // digits with its dashes, a logical's letter; anything else the general
  // way (PutField).
  char* PutMarkedField(char* out, char kind, std::string_view record, size_t offset, size_t length,
                       const FieldMarks& marks) const;

  std::vector<FieldInfo> fields_;
  std::vector<char> kinds_;                 // each field's stored type letter, looked up once
  std::vector<bool> marked_;                // each field's value is read off the record's marks
  size_t marked_extent_ = 0;                // the record bytes those fields lie in
  std::array<char, 256> logical_letter_{};  // 'T', 'F' or nothing for a logical's byte
  CodePage page_;
  bool deleted_column_;
  size_t memo_count_ = 0;
  std::array<ByteText, 256> byte_text_{};  // single-byte pages
  std::array<bool, 256> as_is_{};          // a byte that stands for itself
  size_t max_fixed_bytes_ = 0;             // the line without its memos
};

}  // namespace quillon
