// Fuzz target: the field entry fed whatever a terminal may send (keys,
// escape sequences, UTF-8 text, broken UTF-8) while it edits one value.
// What the entry stores must fit the field (a character value keeps its
// width in bytes and, in UTF-8, holds only whole characters; a number fits
// its width), keep its type, and show on the screen as stored.
//
// Input: byte 0 chooses the value's kind, the picture and the code page;
// byte 1 the width; the rest are the terminal's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "platform/base/code_page.h"
#include "platform/console/field_entry.h"
#include "platform/console/headless_backend.h"

using namespace quillon;

namespace {

using quillon::fuzzing::Check;
using quillon::fuzzing::WholeUtf8;
constexpr char kTarget[] = "field entry";

Value StartValue(int kind, int width) {
  switch (kind) {
    case 0:
      return Value::Numeric(0, width, width > 3 ? 2 : 0);
    case 1:
      return Value::Logical(false);
    case 2:
      return Value::OfDate(Date{});
    default:
      return Value::Character(std::string(static_cast<size_t>(width), ' '));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  const int kind = data[0] % 4;
  static const char* const kPictures[] = {"", "@!", "@S5", "@K"};
  const std::string picture = kind == 3 ? kPictures[(data[0] >> 2) % 4] : "";
  const bool utf8 = (data[0] & 0x10) != 0;
  const int width = 1 + data[1] % 30;

  auto owned = std::make_unique<HeadlessBackend>();
  HeadlessBackend& backend = *owned;
  Console console(std::move(owned));
  if (!console.TakeOver().ok()) return 0;
  console.SetTextCodePage(utf8 ? CodePage{CodePage::kUtf8} : CodePage{437});

  Value value = StartValue(kind, width);
  const Value start = value;
  std::vector<FieldEntry> entries;
  entries.emplace_back(3, 10, VariableBlock(value), "F", picture);
  backend.Feed(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
  // Enough Enters to end the form whatever mode the keys left it in.
  backend.Feed("\r\r\r\r");
  try {
    RunEntryForm(console, entries);
  } catch (const ScriptExhausted&) {
    // The keys ran out inside a prompt the form opened (an alert): the
    // value is whatever was stored by then.
  }

  Check(kTarget, value.type == start.type, "the entry changed the value's type");
  if (kind == 3) {
    Check(kTarget, value.text.size() == start.text.size(), "a character value changed width", value.text);
    if (utf8)
      Check(kTarget, WholeUtf8(value.text), "a character value holds a broken UTF-8 character", value.text);
    // Shown as stored: the screen's text at the entry, from its column.
    entries.front().Display(console);
    console.Flush();
    std::string shown = backend.RowText(3).substr(10);
    std::string stored = utf8 ? value.text : DecodeToUtf8(value.text, CodePage{437});
    if (picture != "@S5") {
      while (!stored.empty() && stored.back() == ' ') stored.pop_back();
      Check(kTarget, shown.compare(0, stored.size(), stored) == 0,
            "the entry shows other text than it stores", stored + " | " + shown);
    }
  } else if (kind == 0) {
    const std::string text = NumberText(value);
    Check(kTarget, static_cast<int>(text.size()) == width && text.find('*') == std::string::npos,
          "a number does not fit its width", text);
  }
  return 0;
}
