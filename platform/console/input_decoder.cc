#include "platform/console/input_decoder.h"

#include <algorithm>
#include <vector>

#include "platform/base/code_page.h"

namespace quillon {
namespace {

constexpr char kEsc = 0x1B;
// A control sequence longer than this is garbage, not a key.
constexpr size_t kMaxSequence = 64;

// The outcome of reading one unit at the start of the buffer.
struct Step {
  enum Kind { kEvent, kSkip, kIncomplete } kind = kSkip;
  size_t length = 0;
  std::optional<InputEvent> event;
};

Step Incomplete() { return Step{Step::kIncomplete, 0, std::nullopt}; }
Step Skip(size_t length) { return Step{Step::kSkip, length, std::nullopt}; }

InputEvent KeyEvent(Key key) {
  InputEvent event;
  event.kind = InputEvent::Kind::kKey;
  event.key = key;
  return event;
}

Step KeyStep(size_t length, Key key) { return Step{Step::kEvent, length, KeyEvent(key)}; }

Key Named(KeyName name) { return Key{name}; }
Key Char(char32_t ch) { return Key{KeyName::kChar, ch}; }

// xterm modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
void ApplyModifier(Key& key, int parameter) {
  if (parameter >= 2) {
    int bits = parameter - 1;
    key.shift = key.shift || (bits & 1);
    key.alt = key.alt || (bits & 2) || (bits & 8);
    key.ctrl = key.ctrl || (bits & 4);
  }
  // Ctrl with a letter is one key whatever its case (a terminal sends the
  // same control code for both); keep the lower-case letter, as typed keys
  // do, whether the Ctrl came from the parameter or from rxvt's marks.
  if (key.ctrl && key.name == KeyName::kChar && key.ch >= 'A' && key.ch <= 'Z') key.ch += 'a' - 'A';
}

std::vector<int> Parameters(std::string_view text) {
  std::vector<int> values;
  int value = 0;
  bool any = false;
  bool sub_parameter = false;  // kitty's "97:65": only the first part counts
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (!sub_parameter && value < 100000) value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      values.push_back(any ? value : 0);
      value = 0, any = false, sub_parameter = false;
    } else if (c == ':') {
      sub_parameter = true;
    }
  }
  values.push_back(any ? value : 0);
  return values;
}

// A single byte as a key: controls as Ctrl+letter, DEL and BS as Backspace.
std::optional<Key> ControlKey(unsigned char byte) {
  switch (byte) {
    case '\r':
    case '\n':
      return Named(KeyName::kEnter);
    case '\t':
      return Named(KeyName::kTab);
    case 0x7F:
    case 0x08:
      return Named(KeyName::kBackspace);
    case 0x1B:
      return Named(KeyName::kEsc);
    case 0x00:
      return std::nullopt;  // Ctrl+Space: no code of its own
    default:
      break;
  }
  if (byte >= 1 && byte <= 26) return Key{KeyName::kChar, static_cast<char32_t>('a' + byte - 1), true};
  if (byte >= 0x1C && byte <= 0x1F) return Key{KeyName::kChar, static_cast<char32_t>('@' + byte), true};
  return std::nullopt;
}

std::optional<KeyName> TildeName(int number) {
  switch (number) {
    case 1:
    case 7:
      return KeyName::kHome;
    case 2:
      return KeyName::kInsert;
    case 3:
      return KeyName::kDelete;
    case 4:
    case 8:
      return KeyName::kEnd;
    case 5:
      return KeyName::kPgUp;
    case 6:
      return KeyName::kPgDn;
    case 11:
      return KeyName::kF1;
    case 12:
      return KeyName::kF2;
    case 13:
      return KeyName::kF3;
    case 14:
      return KeyName::kF4;
    case 15:
      return KeyName::kF5;
    case 17:
      return KeyName::kF6;
    case 18:
      return KeyName::kF7;
    case 19:
      return KeyName::kF8;
    case 20:
      return KeyName::kF9;
    case 21:
      return KeyName::kF10;
    case 23:
      return KeyName::kF11;
    case 24:
      return KeyName::kF12;
    default:
      return std::nullopt;
  }
}

std::optional<Key> TildeKey(int number) {
  // rxvt sends Shift+F3..F10 as 25, 26, 28, 29, 31..34.
  static constexpr int kRxvtShifted[] = {25, 26, 0, 28, 29, 0, 31, 32, 33, 34};
  for (int i = 0; i < 10; ++i) {
    if (kRxvtShifted[i] != 0 && kRxvtShifted[i] == number) {
      Key key = Named(static_cast<KeyName>(static_cast<int>(KeyName::kF3) + (i < 2   ? i
                                                                             : i < 5 ? i - 1
                                                                                     : i - 2)));
      key.shift = true;
      return key;
    }
  }
  std::optional<KeyName> name = TildeName(number);
  if (!name) return std::nullopt;
  return Named(*name);
}

std::optional<KeyName> LetterKey(char final) {
  switch (final) {
    case 'A':
      return KeyName::kUp;
    case 'B':
      return KeyName::kDown;
    case 'C':
      return KeyName::kRight;
    case 'D':
      return KeyName::kLeft;
    case 'H':
      return KeyName::kHome;
    case 'F':
      return KeyName::kEnd;
    case 'P':
      return KeyName::kF1;
    case 'Q':
      return KeyName::kF2;
    case 'R':
      return KeyName::kF3;
    case 'S':
      return KeyName::kF4;
    default:
      return std::nullopt;
  }
}

// The key of a kitty "CSI code ; mods u" report.
std::optional<Key> KittyKey(int code) {
  switch (code) {
    case 13:
      return Named(KeyName::kEnter);
    case 27:
      return Named(KeyName::kEsc);
    case 9:
      return Named(KeyName::kTab);
    case 127:
    case 8:
      return Named(KeyName::kBackspace);
    default:
      break;
  }
  if (code < 0x20 || code > 0x10FFFF || (code >= 0x7F && code < 0xA0)) return std::nullopt;
  if (code >= 57344 && code <= 63743) return std::nullopt;  // private-use functional keys
  char32_t ch = static_cast<char32_t>(code);
  if (PrintableGlyph(ch) != ch) return std::nullopt;
  return Char(ch);
}

// A mouse report: button code as in X10/SGR, 1-based position.
std::optional<InputEvent> MouseEvent(int button, int x, int y, bool release, bool report_motion) {
  if (release || x < 1 || y < 1) return std::nullopt;
  InputEvent event;
  event.row = y - 1;
  event.col = x - 1;
  if (button & 64) {
    // The wheel: a mouse report like the buttons, so that a window that
    // does not take the mouse never reads it as a key; sideways is ignored.
    int wheel = button & 3;
    if (wheel > 1) return std::nullopt;
    event.kind = InputEvent::Kind::kMouse;
    event.mouse = wheel == 0 ? MouseAction::kWheelUp : MouseAction::kWheelDown;
    return event;
  }
  if (button & 32) {
    if (!report_motion) return std::nullopt;
    event.kind = InputEvent::Kind::kMouse;
    event.mouse = MouseAction::kMove;
    return event;
  }
  constexpr MouseAction kPressOf[] = {MouseAction::kLeftPress, MouseAction::kMiddlePress,
                                      MouseAction::kRightPress};
  if ((button & 3) == 3) return std::nullopt;  // X10 release
  event.kind = InputEvent::Kind::kMouse;
  event.mouse = kPressOf[button & 3];
  return event;
}

Step ParseUtf8(std::string_view bytes) {
  unsigned char lead = static_cast<unsigned char>(bytes[0]);
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length == 1 || lead >= 0xF8) return Skip(1);  // stray continuation or invalid lead
  for (size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return Incomplete();
    if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return Skip(1);
  }
  std::u32string glyphs = Utf8ToGlyphs(bytes.substr(0, length));
  if (glyphs.size() != 1 || glyphs[0] == 0xFFFD) return Skip(length);
  return KeyStep(length, Char(glyphs[0]));
}

// One byte or UTF-8 character without an Esc in front.
Step ParsePlain(std::string_view bytes) {
  unsigned char byte = static_cast<unsigned char>(bytes[0]);
  if (byte < 0x20 || byte == 0x7F) {
    std::optional<Key> key = ControlKey(byte);
    return key ? KeyStep(1, *key) : Skip(1);
  }
  if (byte < 0x80) return KeyStep(1, Char(byte));
  return ParseUtf8(bytes);
}

class SequenceParser {
 public:
  explicit SequenceParser(bool report_motion) : report_motion_(report_motion) {}

  // bytes[0] is Esc.
  Step ParseEscape(std::string_view bytes) const {
    if (bytes.size() < 2) return Incomplete();
    char second = bytes[1];
    if (second == '[') return ParseCsi(bytes);
    if (second == 'O') return ParseSs3(bytes);
    if (second == kEsc) {
      // Esc Esc [ A: Alt with a sequence (iTerm2, PuTTY); Esc Esc: Alt+Esc.
      if (bytes.size() < 3) return Incomplete();
      if (bytes[2] == '[' || bytes[2] == 'O') {
        Step inner = ParseEscape(bytes.substr(1));
        if (inner.kind == Step::kEvent && inner.event->kind == InputEvent::Kind::kKey) {
          inner.event->key.alt = true;
        }
        if (inner.kind != Step::kIncomplete) inner.length += 1;
        return inner;
      }
      return KeyStep(1, Named(KeyName::kEsc));  // two Escs: the first stands alone
    }
    // Alt as an Esc prefix.
    Step plain = ParsePlain(bytes.substr(1));
    if (plain.kind == Step::kIncomplete) return plain;
    plain.length += 1;
    if (plain.kind == Step::kEvent) plain.event->key.alt = true;
    return plain;
  }

 private:
  Step ParseCsi(std::string_view bytes) const {
    if (bytes.size() < 3) return Incomplete();
    // The Linux console's F1..F5: ESC [ [ A .. E.
    if (bytes[2] == '[') {
      if (bytes.size() < 4) return Incomplete();
      char letter = bytes[3];
      if (letter >= 'A' && letter <= 'E') {
        return KeyStep(4, Named(static_cast<KeyName>(static_cast<int>(KeyName::kF1) + (letter - 'A'))));
      }
      return Skip(4);
    }
    // The X10 mouse report: ESC [ M and three bytes.
    if (bytes[2] == 'M') {
      if (bytes.size() < 6) return Incomplete();
      int button = static_cast<unsigned char>(bytes[3]) - 32;
      int x = static_cast<unsigned char>(bytes[4]) - 32;
      int y = static_cast<unsigned char>(bytes[5]) - 32;
      std::optional<InputEvent> event = MouseEvent(button, x, y, false, report_motion_);
      return event ? Step{Step::kEvent, 6, event} : Skip(6);
    }
    size_t pos = 2;
    while (pos < bytes.size()) {
      unsigned char c = static_cast<unsigned char>(bytes[pos]);
      if (c >= 0x40 && c <= 0x7E) break;
      // rxvt ends Shift+key sequences with "$" (otherwise an intermediate byte).
      if (c == '$' && bytes.substr(2, pos - 2).find_first_not_of("0123456789") == std::string_view::npos)
        break;
      if (c < 0x20 || c > 0x7E) return Skip(pos);  // broken sequence: drop what was read
      if (++pos > kMaxSequence) return Skip(pos);
    }
    if (pos >= bytes.size()) return Incomplete();
    size_t length = pos + 1;
    std::string_view body = bytes.substr(2, pos - 2);
    char final = bytes[pos];

    if (!body.empty() && body[0] == '<') {
      if (final != 'M' && final != 'm') return Skip(length);
      std::vector<int> p = Parameters(body.substr(1));
      if (p.size() < 3) return Skip(length);
      std::optional<InputEvent> event = MouseEvent(p[0], p[1], p[2], final == 'm', report_motion_);
      return event ? Step{Step::kEvent, length, event} : Skip(length);
    }
    // Private forms (ESC [ ? ..., ESC [ > ...) are replies, not keys.
    if (!body.empty() && (body[0] < '0' || body[0] > ';')) return Skip(length);

    std::vector<int> p = Parameters(body);
    int modifier = p.size() >= 2 ? p[1] : 0;
    Key key;
    if (final == '~' || final == '^' || final == '$' || final == '@') {
      if (p[0] == 27 && p.size() >= 3) {
        // xterm modifyOtherKeys: ESC [ 27 ; mods ; code ~
        std::optional<Key> other = KittyKey(p[2]);
        if (!other) return Skip(length);
        key = *other;
      } else {
        std::optional<Key> tilde = TildeKey(p[0]);
        if (!tilde) return Skip(length);
        key = *tilde;
      }
      // rxvt marks Ctrl with "^", Shift with "$", both with "@".
      if (final == '^' || final == '@') key.ctrl = true;
      if (final == '$' || final == '@') key.shift = true;
    } else if (final == 'u') {
      std::optional<Key> other = KittyKey(p[0]);
      if (!other) return Skip(length);
      key = *other;
    } else if (final == 'Z') {
      key = Named(KeyName::kTab);
      key.shift = true;
    } else if (final >= 'a' && final <= 'd' && p[0] == 0) {
      // rxvt Shift+arrows.
      key = Named(*LetterKey(static_cast<char>(final - 'a' + 'A')));
      key.shift = true;
    } else {
      std::optional<KeyName> name = LetterKey(final);
      if (!name) return Skip(length);  // focus reports, cursor reports and the like
      key = Named(*name);
      // "ESC [ 5 A" (no "1;"): an old form of the modifier.
      if (p.size() == 1 && p[0] >= 2) modifier = p[0];
    }
    ApplyModifier(key, modifier);
    return KeyStep(length, key);
  }

  Step ParseSs3(std::string_view bytes) const {
    size_t pos = 2;
    while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9' && pos < 6) ++pos;
    if (pos >= bytes.size()) return Incomplete();
    size_t length = pos + 1;
    int modifier = 0;
    for (size_t i = 2; i < pos; ++i) modifier = modifier * 10 + (bytes[i] - '0');
    char final = bytes[pos];
    Key key;
    if (std::optional<KeyName> name = LetterKey(final)) {
      key = Named(*name);
    } else if (final == 'M') {
      key = Named(KeyName::kEnter);
    } else if (final >= 'a' && final <= 'd') {
      // rxvt Ctrl+arrows.
      key = Named(*LetterKey(static_cast<char>(final - 'a' + 'A')));
      key.ctrl = true;
    } else if (final >= 'j' && final <= 'y') {
      // The keypad in application mode: * + , - . / 0-9
      static constexpr char kKeypad[] = "*+,-./0123456789";
      key = Char(static_cast<char32_t>(kKeypad[final - 'j']));
    } else {
      return Skip(length);
    }
    ApplyModifier(key, modifier);
    return KeyStep(length, key);
  }

  bool report_motion_;
};

}  // namespace

void InputDecoder::Feed(std::string_view bytes) {
  if (bytes.empty()) return;
  pending_.append(bytes);
  waited_ms_ = 0;
  Decode(false);
}

int EscDelayFromSetting(const char* escdelay) {
  if (escdelay == nullptr || *escdelay == '\0') return InputDecoder::kEscTimeoutMs;
  long value = 0;
  for (const char* c = escdelay; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return InputDecoder::kEscTimeoutMs;
    if (value <= InputDecoder::kMaxEscTimeoutMs) value = value * 10 + (*c - '0');
  }
  return static_cast<int>(std::clamp<long>(value, 1, InputDecoder::kMaxEscTimeoutMs));
}

void InputDecoder::set_esc_timeout_ms(int ms) { esc_timeout_ms_ = std::clamp(ms, 1, kMaxEscTimeoutMs); }

void InputDecoder::Tick(int elapsed_ms) {
  if (pending_.empty() || elapsed_ms <= 0) return;
  waited_ms_ = std::min(waited_ms_ + elapsed_ms, esc_timeout_ms_);
  if (waited_ms_ >= esc_timeout_ms_) Decode(true);
}

int InputDecoder::ms_until_timeout() const {
  if (pending_.empty()) return -1;
  return esc_timeout_ms_ - waited_ms_;
}

std::optional<InputEvent> InputDecoder::Next() {
  if (events_.empty()) return std::nullopt;
  InputEvent event = events_.front();
  events_.pop_front();
  return event;
}

// Reads whole units off the front of the buffer. With `settle` (the timeout
// passed) an incomplete unit is read as what it is so far: a lone Esc as Esc,
// Esc with one byte as Alt with that byte, anything longer is dropped.
void InputDecoder::Decode(bool settle) {
  SequenceParser parser(report_motion_);
  size_t pos = 0;
  while (pos < pending_.size()) {
    std::string_view rest = std::string_view(pending_).substr(pos);
    Step step = rest[0] == kEsc ? parser.ParseEscape(rest) : ParsePlain(rest);
    if (step.kind == Step::kIncomplete) {
      if (!settle) break;
      if (rest[0] == kEsc && (rest.size() == 1 || rest[1] == kEsc)) {
        step = KeyStep(1, Named(KeyName::kEsc));
      } else if (rest[0] == kEsc && rest.size() == 2) {
        step = ParsePlain(rest.substr(1));
        step.length = 2;
        if (step.kind == Step::kEvent) step.event->key.alt = true;
        if (step.kind == Step::kIncomplete) step = Skip(2);
      } else {
        step = Skip(rest.size());
      }
    }
    if (step.kind == Step::kEvent) events_.push_back(*step.event);
    pos += step.length == 0 ? 1 : step.length;
  }
  pending_.erase(0, pos);
  if (pending_.empty()) waited_ms_ = 0;
}

}  // namespace quillon
