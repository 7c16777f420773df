// InputDecoder: turns the bytes a terminal sends into input events.
//
// A pure state machine without I/O: Feed() the bytes as they arrive, Tick()
// the time that passes without input, take the events with Next(). It reads
// the encodings of today's xterm-compatible terminals (xterm, VTE, tmux,
// screen, the Linux console, kitty, iTerm2, rxvt):
//   - CSI forms "ESC [ ... final" with modifier parameters ";2" Shift, ";3"
//     Alt, ";5" Ctrl (and their sums), the "~" forms of Home, Ins, Del, End,
//     PgUp, PgDn and F1-F12, the Linux console's "ESC [ [ A".."E";
//   - SS3 forms "ESC O A" (arrows, Home, End, F1-F4, keypad);
//   - Alt as an Esc prefix ("ESC x" is Alt+x);
//   - a lone Esc once the Esc delay passes without a following byte
//     (kEscTimeoutMs unless set otherwise, e.g. from ESCDELAY), long enough
//     that an arrow key split by a slow link is never read as Esc;
//   - SGR mouse reports (modes 1000 + 1006) and the older X10 form: each
//     button press is one left press, releases are dropped, motion is
//     reported only when asked for, the wheel turns up or down a step;
//   - UTF-8 characters; malformed bytes are dropped.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/key.h"

namespace quillon {

// The Esc delay a user asks for in the ESCDELAY variable (milliseconds, as
// curses programs read it); the default when unset or not a number.
int EscDelayFromSetting(const char* escdelay);

class InputDecoder {
 public:
  // Long enough for the bytes of one key split over a slow remote link.
  static constexpr int kEscTimeoutMs = 100;
  static constexpr int kMaxEscTimeoutMs = 10000;

  // The delay after which waiting bytes are settled, clamped to
  // 1..kMaxEscTimeoutMs.
  void set_esc_timeout_ms(int ms);
  int esc_timeout_ms() const { return esc_timeout_ms_; }

  void Feed(std::string_view bytes);
  // Time without input; an Esc (or a partial sequence) waiting for more
  // bytes is settled once the Esc delay has passed since the last byte.
  void Tick(int elapsed_ms);

  std::optional<InputEvent> Next();
  bool has_event() const { return !events_.empty(); }
  // Milliseconds until waiting bytes are settled by the timeout; -1 when
  // nothing waits. A reader waits at most this long for the next byte.
  int ms_until_timeout() const;

  void set_report_motion(bool on) { report_motion_ = on; }

 private:
  void Decode(bool settle);

  std::string pending_;
  int waited_ms_ = 0;
  int esc_timeout_ms_ = kEscTimeoutMs;
  bool report_motion_ = false;
  std::deque<InputEvent> events_;
};

}  // namespace quillon
