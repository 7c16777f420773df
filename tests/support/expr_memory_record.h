// An in-memory RecordContext for tests of the expression language: a few
// typed fields and records, no files.
#pragma once

#include <cctype>
#include <string>
#include <vector>

#include "platform/base/value.h"
#include "platform/engine/record_context.h"

namespace quillon::testing {

// The type is a field letter ('C', 'N', 'D', 'L' or 'M'); the length and decimals describe its
// width.
struct MemoryField {
  std::string name;
  char type;
  int length;
  int decimals;
};

// Records are rows of Values, indexed by field position minus one. Field and record positions both
// start at 1 in the interface.
class MemoryRecord : public RecordContext {
 public:
  // Every record starts out not deleted; each record has one flag.
  MemoryRecord(std::vector<MemoryField> fields, std::vector<std::vector<Value>> records)
      : fields_(std::move(fields)), records_(std::move(records)), deleted_(records_.size(), false) {}

  // PEOPLE: NAME C(10), AMOUNT N(8,2), BORN D, PAID L, NOTES M; three records.
  static MemoryRecord People() {
    // FromYmd's result is dereferenced, so only valid dates may be passed.
    auto date = [](int y, int m, int d) { return Value::OfDate(*Date::FromYmd(y, m, d)); };
    MemoryRecord people({{"NAME", 'C', 10, 0},
                         {"AMOUNT", 'N', 8, 2},
                         {"BORN", 'D', 8, 0},
                         {"PAID", 'L', 1, 0},
                         {"NOTES", 'M', 10, 0}},
                        {{Value::Character("SMITH     "), Value::Numeric(12.5, 8, 2), date(1980, 1, 15),
                          Value::Logical(true), Value::Memo("Paid by cheque")},
                         {Value::Character("ADAMS     "), Value::Numeric(-3, 8, 2), Value::OfDate(Date()),
                          Value::Logical(false), Value::Memo("")},
                         {Value::Character("jones     "), Value::Numeric(0, 8, 2), date(2024, 1, 31),
                          Value::Logical(false), Value::Memo("x")}});
    // Index 1 is the second record, ADAMS, so Deleted() is true only there.
    people.deleted_[1] = true;
    return people;
  }

  void GoTo(uint32_t recno) { recno_ = recno; }

  std::string Alias() const override { return "PEOPLE"; }
  // Matching ignores case and requires the same length, so "amount" gives 2 and "AMOUNTS" gives 0.
  // A name that is not found gives 0.
  int FieldPos(std::string_view name) const override {
    for (size_t i = 0; i < fields_.size(); ++i) {
      const std::string& f = fields_[i].name;
      if (f.size() == name.size() && std::equal(f.begin(), f.end(), name.begin(), [](char a, char b) {
            return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
          })) {
        return static_cast<int>(i + 1);
      }
    }
    return 0;
  }
  // `pos` must be between 1 and the field count; there is no check.
  FieldType TypeOfField(int pos) const override { return FieldTypeOfLetter(fields_[pos - 1].type); }
  int FieldLength(int pos) const override { return fields_[pos - 1].length; }
  int FieldDecimals(int pos) const override { return fields_[pos - 1].decimals; }
  // Every call counts as a read, even off the ends. A record number outside 1..3 (for example 0 or
  // 4) gives a blank of the field's type, such as ten spaces for NAME.
  Value FieldValue(int pos) override {
    ++reads_;
    if (recno_ < 1 || recno_ > records_.size()) return Blank(fields_[pos - 1]);
    return records_[recno_ - 1][pos - 1];
  }
  uint32_t RecNo() const override { return recno_; }
  uint32_t RecCount() override { return static_cast<uint32_t>(records_.size()); }
  // A record number outside the records counts as not deleted.
  bool Deleted() override { return recno_ >= 1 && recno_ <= records_.size() && deleted_[recno_ - 1]; }

  int reads() const { return reads_; }

 private:
  // A blank is zero with the field's own length and decimals for 'N', an empty date, .F., an empty
  // memo, or otherwise `length` spaces.
  static Value Blank(const MemoryField& f) {
    switch (f.type) {
      case 'N':
        return Value::Numeric(0, f.length, f.decimals);
      case 'D':
        return Value::OfDate(Date());
      case 'L':
        return Value::Logical(false);
      case 'M':
        return Value::Memo("");
      default:
        return Value::Character(std::string(f.length, ' '));
    }
  }

  std::vector<MemoryField> fields_;
  std::vector<std::vector<Value>> records_;
  std::vector<bool> deleted_;
  // Starts on record 1, so People() reads SMITH until GoTo is called.
  uint32_t recno_ = 1;
  int reads_ = 0;
};

}  // namespace quillon::testing
