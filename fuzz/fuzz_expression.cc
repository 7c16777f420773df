// Fuzzes the expression language: any text goes through "type of",
// compile and evaluation over a small in-memory record, and must come back
// as an answer, never a crash, a hang or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/expr/expression.h"
#include "platform/engine/expr/key_text.h"

namespace {

using quillon::Date;
using quillon::Value;

// A two-record table with five fields. Record 1 holds values; every other number, 2 and the 3 the
// loop visits, gets blanks, and record 2 counts as deleted.
class FuzzRecord : public quillon::RecordContext {
 public:
  std::string Alias() const override { return "PEOPLE"; }
  // Compares names ignoring the case of ASCII letters. Positions are 1-based, and 0 means no such
  // field.
  int FieldPos(std::string_view name) const override {
    static constexpr std::string_view kNames[] = {"NAME", "AMOUNT", "BORN", "PAID", "NOTES"};
    for (int i = 0; i < 5; ++i) {
      if (name.size() != kNames[i].size()) continue;
      bool same = true;
      for (size_t k = 0; k < name.size(); ++k) {
        char c = name[k];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        same = same && c == kNames[i][k];
      }
      if (same) return i + 1;
    }
    return 0;
  }
  quillon::FieldType TypeOfField(int pos) const override {
    // Positions 1 to 5 map to the letters C, N, D, L and M.
    return quillon::FieldTypeOfLetter("CNDLM"[pos - 1]);
  }
  // AMOUNT is 8 wide with 2 decimals. Every other field is 10 wide with none.
  int FieldLength(int pos) const override { return pos == 2 ? 8 : 10; }
  int FieldDecimals(int pos) const override { return pos == 2 ? 2 : 0; }
  Value FieldValue(int pos) override {
    bool first = recno_ == 1;
    switch (pos) {
      case 1:
        return Value::Character(first ? "SMITH     " : "          ");
      case 2:
        return Value::Numeric(first ? 12.5 : -3, 8, 2);
      case 3:
        return Value::OfDate(first ? *Date::FromYmd(1980, 1, 15) : Date());
      case 4:
        return Value::Logical(first);
      default:
        return Value::Memo(first ? "Paid by cheque" : "");
    }
  }
  uint32_t RecNo() const override { return recno_; }
  uint32_t RecCount() override { return 2; }
  bool Deleted() override { return recno_ == 2; }
  void GoTo(uint32_t recno) { recno_ = recno; }

 private:
  uint32_t recno_ = 1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  FuzzRecord record;
  std::string type = quillon::TypeOf(record, text);
  // Even text that does not compile must get a non-empty type answer.
  if (type.empty()) __builtin_trap();
  auto compiled = quillon::Compile(record, text);
  // A refusal to compile is an accepted answer. Only compiled text is evaluated.
  if (!compiled.ok()) return 0;
  for (uint32_t recno : {1u, 2u, 3u}) {
    record.GoTo(recno);
    Value value = compiled->Evaluate(record);
    // Whatever type the value has, its key text at width 12 must be exactly 12 bytes.
    std::string key = quillon::NtxKeyText(value, 12, 2);
    if (key.size() != 12) __builtin_trap();
  }
  return 0;
}
