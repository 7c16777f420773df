// Keys and input events.
//
// A Key is what the user pressed, independent of terminal encodings: a named
// key with modifiers, or a character. The program dispatches on Keys. They
// have a text notation for tests ("<F7>smith<Enter>", "<C-PgDn>", "<A-F1>")
// and numeric codes for tools that log what a terminal sends: event codes
// (as the event wait reads keys) and key codes (as the key wait reads them).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

enum class KeyName : uint8_t {
  kNone,
  kChar,  // a character; see Key::ch
  kEnter,
  kEsc,
  kTab,
  kBackspace,
  kInsert,
  kDelete,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};

struct Key {
  KeyName name = KeyName::kNone;
  char32_t ch = 0;  // the character when name == kChar (Unicode)
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool operator==(const Key&) const = default;
  // The key `plain` without modifiers: key.Is(KeyName::kEsc).
  constexpr bool Is(KeyName plain) const { return name == plain && !ctrl && !alt && !shift; }
};

// Function key F`n` (1..12) without modifiers.
constexpr Key FunctionKey(int n) { return Key{static_cast<KeyName>(static_cast<int>(KeyName::kF1) + n - 1)}; }
constexpr Key CtrlKey(KeyName name) { return Key{name, 0, true}; }
constexpr Key AltKey(Key key) {
  key.alt = true;
  return key;
}

// The key as the event wait reads it: as typed, but a Ctrl+letter that a
// terminal sends as the byte of Enter, Tab or Backspace is that key.
Key EventWaitForm(const Key& typed);

// The key as the key wait reads it: the named key a Ctrl+letter stands for
// (Ctrl+E is Up, Ctrl+S Left, Ctrl+H Backspace, ...), an Alt on a key that
// has no Alt form of its own dropped (Alt+Up is Up). Nothing for a key the
// key wait passes over (an Alt+letter); Key{} for one it reads without
// naming it (Ctrl+Backspace).
std::optional<Key> KeyWaitForm(const Key& typed);

// A button press, the pointer moved, or the wheel turned a step.
enum class MouseAction : uint8_t { kLeftPress, kMiddlePress, kRightPress, kMove, kWheelUp, kWheelDown };

// One input event as the back ends deliver it.
struct InputEvent {
  enum class Kind : uint8_t { kKey, kMouse, kResize } kind = Kind::kKey;
  Key key;
  MouseAction mouse = MouseAction::kLeftPress;
  int row = 0;  // pointer position, 0-based
  int col = 0;
  bool operator==(const InputEvent&) const = default;
};

// Event codes: how tools log the events the event wait reads.
namespace event_code {
inline constexpr int kEnter = 13;
inline constexpr int kEsc = 65551;
inline constexpr int kPgUp = 65553, kPgDn = 65554, kEnd = 65555, kHome = 65556;
inline constexpr int kLeft = 65557, kUp = 65558, kRight = 65559, kDown = 65560;
inline constexpr int kF1 = 65568;  // F1..F12 are kF1 + 0..11
inline constexpr int kAltF1 = 327712, kAltF2 = 327713;
inline constexpr int kCtrlPgUp = 589841, kCtrlPgDn = 589842, kCtrlEnd = 589843, kCtrlHome = 589844;
inline constexpr int kCtrlLeft = 589845, kCtrlRight = 589847;
inline constexpr int kMouseFirst = 1048576;
inline constexpr int kMouseLeftDown = 1048589;
// The other buttons: only what acts on any button (the key bar) sees them.
inline constexpr int kMouseRightDown = 1048590;
inline constexpr int kMouseMiddleDown = 1048591;
inline constexpr int kMouseMove = 1048598;
// The screen changed size: the caller lays its screen out again (the console
// has already kept what fits and redrawn it).
inline constexpr int kResize = 1048600;
// The idle work (Console::SetIdleWork) ended: the caller looks at what it
// left to tell.
inline constexpr int kIdleDone = 1048601;
}  // namespace event_code

// Key codes: how tools log the keys the key wait reads.
namespace key_code {
inline constexpr int kEnter = 13, kEsc = 27;
inline constexpr int kUp = 5, kDown = 24, kLeft = 19, kRight = 4;
inline constexpr int kHome = 1, kEnd = 6, kPgUp = 18, kPgDn = 3;
inline constexpr int kCtrlPgUp = 31, kCtrlPgDn = 30, kCtrlLeft = 26, kCtrlRight = 2;
inline constexpr int kCtrlHome = 29, kCtrlEnd = 23;
inline constexpr int kF1 = 28;
inline constexpr int kF2 = -1;  // F2..F10 are -1..-9
inline constexpr int kF10 = -9;
inline constexpr int kBackspace = 8, kTab = 9, kInsert = 22, kDelete = 7, kCtrlY = 25;
}  // namespace key_code

// The event code of a key (characters: their code point); 0 when none.
int EventCodeOf(const Key& key);
// The event code of a button press.
int PressEventCode(MouseAction press);
// The key code of a key (characters: their code point); 0 when none.
int KeyCodeOf(const Key& key);
// The key a key code stands for; nothing when unknown.
std::optional<Key> KeyFromKeyCode(int code);

// Parses the notation: plain characters stand for themselves, "<Name>" for a
// named key, with "C-", "A-", "S-" prefixes: <Enter> <Esc> <Tab> <BS> <Ins>
// <Del> <Up> <Down> <Left> <Right> <Home> <End> <PgUp> <PgDn> <F1>..<F12>
// <lt> (a literal "<"). Nothing when the notation is malformed.
std::optional<std::vector<Key>> ParseKeys(std::string_view notation);
// The notation of one key; ParseKeys(KeyNotation(k)) gives k back.
std::string KeyNotation(const Key& key);

}  // namespace quillon
