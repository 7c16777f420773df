/*
 * Converts keys between three forms: the Key value with its Ctrl, Alt and Shift marks, the numeric
 * event codes and key codes, and the bracket notation that ParseKeys reads and KeyNotation writes.
 * The kNamedKeys table is the shared source for named keys: Find looks names up in it, EventCodeOf
 * and KeyCodeOf read its codes, KeyFromKeyCode searches it in reverse, and ParseBracketed and
 * KeyNotation use its notation strings. Character keys bypass the table and are mapped
 * arithmetically through ControlCodeOf. The two wait forms fold a typed key into what its code can
 * express, so Ctrl+m becomes Enter.
 */
#include "platform/console/key.h"

#include <array>
#include <cctype>

#include "platform/base/code_page.h"

namespace quillon {
namespace {

// Event codes of named keys are 65536 + a key number; Shift, Alt and Ctrl add
// their flags (Ctrl+PgUp is 65553 + 524288 = 589841).
constexpr int kNamedBase = 65536;
// The flags sit above every named code (65536 + 43 at most), so OR-ing them never disturbs the key
// number.
constexpr int kShiftFlag = 0x20000, kAltFlag = 0x40000, kCtrlFlag = 0x80000;

struct NamedKey {
  KeyName name;
  const char* notation;
  int event_number;  // event code - 65536; 0 when the key sends a plain code
  int plain_event;   // the plain event code of Enter, Tab, Backspace
  int key_code;
  int ctrl_key_code;  // 0: Ctrl gives the plain key code
};

// KeyFromKeyCode takes the first entry whose key_code matches, so this order decides which name a
// shared code maps back to; Enter and Esc come first, so 13 reads as Enter and 27 as Esc, not as
// Ctrl+m or Ctrl+[.
constexpr std::array<NamedKey, 26> kNamedKeys = {{
    {KeyName::kEnter, "Enter", 0, 13, 13, 10},
    {KeyName::kEsc, "Esc", 15, 0, 27, 0},
    {KeyName::kTab, "Tab", 0, 9, 9, 0},
    {KeyName::kBackspace, "BS", 0, 8, 8, 127},
    {KeyName::kInsert, "Ins", 25, 0, key_code::kInsert, 0},
    {KeyName::kDelete, "Del", 26, 0, key_code::kDelete, 0},
    {KeyName::kUp, "Up", 22, 0, key_code::kUp, 0},
    {KeyName::kDown, "Down", 24, 0, key_code::kDown, 0},
    {KeyName::kLeft, "Left", 21, 0, key_code::kLeft, key_code::kCtrlLeft},
    {KeyName::kRight, "Right", 23, 0, key_code::kRight, key_code::kCtrlRight},
    {KeyName::kHome, "Home", 20, 0, key_code::kHome, key_code::kCtrlHome},
    {KeyName::kEnd, "End", 19, 0, key_code::kEnd, key_code::kCtrlEnd},
    {KeyName::kPgUp, "PgUp", 17, 0, key_code::kPgUp, key_code::kCtrlPgUp},
    {KeyName::kPgDn, "PgDn", 18, 0, key_code::kPgDn, key_code::kCtrlPgDn},
    {KeyName::kF1, "F1", 32, 0, key_code::kF1, 0},
    {KeyName::kF2, "F2", 33, 0, -1, 0},
    {KeyName::kF3, "F3", 34, 0, -2, 0},
    {KeyName::kF4, "F4", 35, 0, -3, 0},
    {KeyName::kF5, "F5", 36, 0, -4, 0},
    {KeyName::kF6, "F6", 37, 0, -5, 0},
    {KeyName::kF7, "F7", 38, 0, -6, 0},
    {KeyName::kF8, "F8", 39, 0, -7, 0},
    {KeyName::kF9, "F9", 40, 0, -8, 0},
    {KeyName::kF10, "F10", 41, 0, -9, 0},
    {KeyName::kF11, "F11", 42, 0, -40, 0},
    {KeyName::kF12, "F12", 43, 0, -41, 0},
}};

// Returns nullptr for kChar, kNone and any name missing from the table; every caller checks for
// that.
const NamedKey* Find(KeyName name) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == name) return &named;
  }
  return nullptr;
}

bool IsFunctionKey(KeyName name) { return name >= KeyName::kF1 && name <= KeyName::kF12; }
// F1 gives 0 and F12 gives 11; this arithmetic needs kF1..kF12 to be consecutive enum values.
int FunctionIndex(KeyName name) { return static_cast<int>(name) - static_cast<int>(KeyName::kF1); }

int ModifierFlags(const Key& key) {
  return (key.ctrl ? kCtrlFlag : 0) | (key.alt ? kAltFlag : 0) | (key.shift ? kShiftFlag : 0);
}

// Ctrl with a letter (or one of @[\]^_) gives the control code, as on a
// terminal: Ctrl+Y is 25.
int ControlCodeOf(char32_t ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<int>(ch - 'a' + 1);
  // Upper-case letters land here too, so 'Y' also gives 25; '@' gives 0, '[' 27 and '_' 31. A
  // result of 0 tells EventCodeOf that the character has no control code.
  if (ch >= '@' && ch <= '_') return static_cast<int>(ch - '@');
  return 0;
}

// Compares byte by byte with ASCII case folding, so "pgup" matches "PgUp".
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::optional<Key> ParseBracketed(std::string_view body) {
  Key key;
  // Modifier prefixes, in any order: "C-", "A-", "S-" (also "M-" for Alt).
  while (body.size() > 2 && body[1] == '-') {
    char m = static_cast<char>(std::toupper(static_cast<unsigned char>(body[0])));
    if (m == 'C') {
      key.ctrl = true;
    } else if (m == 'A' || m == 'M') {
      key.alt = true;
    } else if (m == 'S') {
      key.shift = true;
    } else {
      break;
    }
    body.remove_prefix(2);
  }
  // These names are checked before the table so that "<lt>", "<gt>" and "<Space>" work with or
  // without modifiers.
  if (EqualsNoCase(body, "lt")) {
    key.name = KeyName::kChar, key.ch = '<';
    return key;
  }
  if (EqualsNoCase(body, "gt")) {
    key.name = KeyName::kChar, key.ch = '>';
    return key;
  }
  if (EqualsNoCase(body, "Space")) {
    key.name = KeyName::kChar, key.ch = ' ';
    return key;
  }
  for (const NamedKey& named : kNamedKeys) {
    if (EqualsNoCase(body, named.notation)) {
      key.name = named.name;
      return key;
    }
  }
  if (EqualsNoCase(body, "Backspace")) {
    key.name = KeyName::kBackspace;
    return key;
  }
  if (EqualsNoCase(body, "Escape")) {
    key.name = KeyName::kEsc;
    return key;
  }
  // A single character with modifiers: "<C-y>", "<A-x>".
  std::u32string glyphs = Utf8ToGlyphs(body);
  // A bracketed single character needs a modifier; "<a>" fails, because unmodified characters are
  // written outside brackets.
  if (glyphs.size() == 1 && glyphs[0] > ' ' && (key.ctrl || key.alt || key.shift)) {
    key.name = KeyName::kChar;
    // Ctrl folds ASCII to lower case, so "<C-Y>" yields the same key as "<C-y>".
    key.ch = key.ctrl && glyphs[0] < 0x80 ? std::tolower(static_cast<int>(glyphs[0])) : glyphs[0];
    return key;
  }
  return std::nullopt;
}

}  // namespace

Key EventWaitForm(const Key& typed) {
  // Only a Ctrl character without Alt is rewritten; the result keeps no Shift, so Ctrl+Shift+m
  // also gives plain Enter.
  if (typed.name != KeyName::kChar || !typed.ctrl || typed.alt) return typed;
  switch (ControlCodeOf(typed.ch)) {
    case '\r':
      return Key{KeyName::kEnter};
    case '\t':
      return Key{KeyName::kTab};
    case '\b':
      return Key{KeyName::kBackspace};
    default:
      return typed;
  }
}

// Any other action, wheel and motion included, maps to the left-button code.
int PressEventCode(MouseAction press) {
  switch (press) {
    case MouseAction::kMiddlePress:
      return event_code::kMouseMiddleDown;
    case MouseAction::kRightPress:
      return event_code::kMouseRightDown;
    default:
      return event_code::kMouseLeftDown;
  }
}

// Characters give their code point, Ctrl gives the control code (Ctrl+y is 25) and Alt adds its
// flag (Alt+x is 120 | 0x40000 = 262264); Shift on a character adds nothing. A name missing from
// the table gives 0.
int EventCodeOf(const Key& key) {
  if (key.name == KeyName::kNone) return 0;
  if (key.name == KeyName::kChar) {
    int code = key.ctrl ? ControlCodeOf(key.ch) : static_cast<int>(key.ch);
    if (key.ctrl && code == 0) code = static_cast<int>(key.ch) | kCtrlFlag;
    if (key.alt) code |= kAltFlag;
    return code;
  }
  const NamedKey* named = Find(key.name);
  if (named == nullptr) return 0;
  if (named->event_number == 0) {
    // Enter, Tab and Backspace send their character codes; with a modifier
    // they take the named form so that they stay distinguishable.
    if (ModifierFlags(key) == 0) return named->plain_event;
    // Shift+Enter is 13 | 65536 | 0x20000 = 196621.
    return named->plain_event | kNamedBase | ModifierFlags(key);
  }
  return (kNamedBase + named->event_number) | ModifierFlags(key);
}

// Only one modifier survives here, taken in the order Ctrl, Alt, Shift; Alt with a character has
// no key code, and 0 means the key has none.
int KeyCodeOf(const Key& key) {
  if (key.name == KeyName::kNone) return 0;
  if (key.name == KeyName::kChar) {
    if (key.ctrl) return ControlCodeOf(key.ch);
    if (key.alt) return 0;
    return static_cast<int>(key.ch);
  }
  if (IsFunctionKey(key.name)) {
    int index = FunctionIndex(key.name);
    if (index >= 10) {
      // F11, F12 and their modified forms.
      if (key.ctrl) return -44 - (index - 10);
      if (key.alt) return -46 - (index - 10);
      if (key.shift) return -42 - (index - 10);
      // F11 and F12 alternate: plain -40/-41, Shift -42/-43, Ctrl -44/-45, Alt -46/-47.
      return -40 - (index - 10);
    }
    // Shift+F1..F10 are -10..-19, Ctrl -20..-29, Alt -30..-39.
    if (key.ctrl) return -20 - index;
    if (key.alt) return -30 - index;
    if (key.shift) return -10 - index;
    // F1 cannot be -0, which would read as no key, so it takes its constant from the table.
    return index == 0 ? key_code::kF1 : -index;
  }
  const NamedKey* named = Find(key.name);
  if (named == nullptr) return 0;
  // Shift+Tab has its own code whatever other modifiers are held.
  if (key.name == KeyName::kTab && key.shift) return 271;
  // Without a Ctrl code in the table, Ctrl is dropped: Ctrl+Up gives the code of Up.
  if (key.ctrl && named->ctrl_key_code != 0) return named->ctrl_key_code;
  return named->key_code;
}

std::optional<Key> KeyFromKeyCode(int code) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.key_code == code) return Key{named.name};
    // Codes 10 and 127 are kept out of this reverse match: 10 falls through to Ctrl+j below, and
    // 127 matches no range and gives nullopt.
    if (code != 0 && named.ctrl_key_code == code && code != 127 && code != 10)
      return Key{named.name, 0, true};
  }
  if (code == 271) return Key{KeyName::kTab, 0, false, false, true};
  // The tens digit picks the modifier and the units digit the key: -23 is Ctrl+F4.
  if (code <= -10 && code >= -39) {
    int index = (-code) % 10;
    Key key{static_cast<KeyName>(static_cast<int>(KeyName::kF1) + index)};
    int group = (-code) / 10;
    key.shift = group == 1, key.ctrl = group == 2, key.alt = group == 3;
    return key;
  }
  // Offset -40 - code: even means F11, odd means F12, offset/2 picks the modifier; -45 is
  // Ctrl+F12.
  if (code <= -40 && code >= -47) {
    int offset = -40 - code;
    Key key{offset % 2 == 0 ? KeyName::kF11 : KeyName::kF12};
    key.shift = offset / 2 == 1, key.ctrl = offset / 2 == 2, key.alt = offset / 2 == 3;
    return key;
  }
  // 1..26 are Ctrl+a..z, 27..31 are Ctrl with [\]^_; codes already claimed by the table never
  // reach this branch.
  if (code >= 1 && code <= 31)
    return Key{KeyName::kChar, static_cast<char32_t>(code < 27 ? 'a' + code - 1 : '@' + code), true};
  if (code >= 32 && code != 127 && code <= 0x10FFFF) return Key{KeyName::kChar, static_cast<char32_t>(code)};
  return std::nullopt;
}

// A round trip through the key code: Alt+x has no code and gives nullopt, Ctrl+Shift+F3 becomes
// Ctrl+F3, and a code with no key becomes a default Key.
std::optional<Key> KeyWaitForm(const Key& typed) {
  // The key wait's forms are the keys its codes stand for.
  const int code = KeyCodeOf(typed);
  if (code == 0) return std::nullopt;
  return KeyFromKeyCode(code).value_or(Key{});
}

// Any bad part fails the whole notation: an unclosed '<', an unknown bracketed name or a raw
// control byte.
std::optional<std::vector<Key>> ParseKeys(std::string_view notation) {
  std::vector<Key> keys;
  size_t pos = 0;
  while (pos < notation.size()) {
    if (notation[pos] == '<') {
      size_t close = notation.find('>', pos + 1);
      if (close == std::string_view::npos) return std::nullopt;
      std::optional<Key> key = ParseBracketed(notation.substr(pos + 1, close - pos - 1));
      if (!key) return std::nullopt;
      keys.push_back(*key);
      pos = close + 1;
      continue;
    }
    // A plain character, possibly several UTF-8 bytes long.
    size_t length = 1;
    unsigned char lead = static_cast<unsigned char>(notation[pos]);
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    std::u32string glyphs = Utf8ToGlyphs(notation.substr(pos, length));
    // Control bytes must be written by name, so a raw tab or newline is rejected and "<Tab>" or
    // "<Enter>" is required.
    if (glyphs.size() != 1 || lead < 0x20 || lead == 0x7F) return std::nullopt;
    keys.push_back(Key{KeyName::kChar, glyphs[0]});
    pos += length;
  }
  return keys;
}

// Output parses back through ParseKeys; prefixes always come in the order C-, A-, S-, so
// Ctrl+Shift+PgUp prints as "<C-S-PgUp>".
std::string KeyNotation(const Key& key) {
  std::string prefix;
  if (key.ctrl) prefix += "C-";
  if (key.alt) prefix += "A-";
  if (key.shift) prefix += "S-";
  if (key.name == KeyName::kChar) {
    // '<' is always escaped so it never opens a bracket; a bare '>' or space stays raw, since
    // ParseKeys reads them as plain characters.
    if (key.ch == '<') return "<" + prefix + "lt>";
    if (key.ch == '>' && !prefix.empty()) return "<" + prefix + "gt>";
    if (key.ch == ' ' && !prefix.empty()) return "<" + prefix + "Space>";
    std::string glyph;
    AppendUtf8(glyph, key.ch);
    return prefix.empty() ? glyph : "<" + prefix + glyph + ">";
  }
  const NamedKey* named = Find(key.name);
  // "<None>" does not parse back, because no table entry is named None.
  if (named == nullptr) return "<None>";
  return "<" + prefix + named->notation + ">";
}

}  // namespace quillon
