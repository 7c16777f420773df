// Fuzzes the terminal input decoder: any bytes, cut into pieces at any
// places and with any pauses between them, must decode into well-formed
// events without a crash, a hang or a growing buffer.
//
// The first byte of the input chooses the piece sizes and pauses; the rest
// is what the terminal "sent".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_checks.h"
#include "platform/base/code_page.h"
#include "platform/console/input_decoder.h"

namespace {

constexpr char kTarget[] = "input decoder";

void Check(bool condition, const char* what, const std::string& detail = {}) {
  quillon::fuzzing::Check(kTarget, condition, what, detail);
}

void CheckEvent(const quillon::InputEvent& event) {
  using quillon::InputEvent;
  using quillon::KeyName;
  if (event.kind == InputEvent::Kind::kMouse) {
    Check(event.row >= 0 && event.col >= 0, "a mouse event off the screen");
    return;
  }
  Check(event.kind == InputEvent::Kind::kKey, "an event neither key nor mouse");
  const quillon::Key& key = event.key;
  Check(key.name != KeyName::kNone, "a key without a name");
  const std::string notation = quillon::KeyNotation(key);
  if (key.name == KeyName::kChar) {
    // Only printable characters become character keys.
    Check(key.ch >= 0x20 && quillon::PrintableGlyph(key.ch) == key.ch, "an unprintable character key",
          notation);
  }
  // Every key has a notation that reads back as the same key.
  auto keys = quillon::ParseKeys(notation);
  Check(keys && keys->size() == 1 && (*keys)[0] == key, "a key's notation does not read back as it",
        notation);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t plan = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  quillon::InputDecoder decoder;
  decoder.set_report_motion(plan & 0x80);
  size_t piece = 1 + (plan & 0x0F);
  int pause = (plan >> 4) & 0x07;  // 0..7 times 5 ms
  size_t pos = 0;
  while (pos < bytes.size()) {
    decoder.Feed(bytes.substr(pos, piece));
    pos += piece;
    decoder.Tick(pause * 5);
    int wait = decoder.ms_until_timeout();
    Check(wait >= -1 && wait <= quillon::InputDecoder::kEscTimeoutMs, "a wait out of range");
    while (auto event = decoder.Next()) CheckEvent(*event);
  }
  decoder.Tick(quillon::InputDecoder::kEscTimeoutMs);
  while (auto event = decoder.Next()) CheckEvent(*event);
  // After the timeout nothing may be left waiting.
  Check(decoder.ms_until_timeout() == -1, "bytes still waiting after the timeout");
  return 0;
}
