// TerminalBackend: the real terminal, through termios and escape sequences.
//
// Taking over switches to raw input (signals kept: Ctrl+C ends the program,
// Ctrl+Z suspends it) and to the alternate screen, so that the console the
// user had comes back exactly when the screen is given back. Output is the
// difference to what the terminal shows (TerminalRenderer), sent when the
// console presents its grid. The terminal is restored on every way out:
// Release or destruction, exit(), SIGINT, SIGTERM, SIGHUP, SIGQUIT and the
// crash signals (which are then re-raised), the end of input or a read error
// on the terminal (which end the program as a hang-up does, even with SIGHUP
// blocked), and around a Ctrl+Z suspension, after which the screen is drawn
// again. A stop is taken while waiting for input, so any run of stops and
// continues ends as its last signal says. A resize is delivered as a kResize
// event. Only one terminal back end can hold the screen at a time. The Esc
// delay follows the ESCDELAY variable when it is set.
#pragma once

#include <string>

#include "platform/console/backend.h"
#include "platform/console/input_decoder.h"
#include "platform/console/terminal_renderer.h"

namespace quillon {

class TerminalBackend : public Backend {
 public:
  // Reads keys from in_fd and writes to out_fd (both the terminal).
  explicit TerminalBackend(int in_fd = 0, int out_fd = 1);
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void LineText(std::string_view text, Colour colour) override;
  void LineBreak() override;
  Status TakeOver(int min_rows, int min_cols) override;
  void Release() override;
  int rows() const override;
  int cols() const override;
  void Present(const CellGrid& screen, const CursorState& cursor) override;
  std::optional<InputEvent> ReadInput(int timeout_ms) override;
  void SetMouse(bool on, bool report_motion) override;
  void Tone(double hertz, double ticks) override;

 private:
  void QuerySize();
  void Write(std::string_view bytes);
  void RedrawAfterResume();
  [[noreturn]] void EndOnLostTerminal();

  int in_fd_, out_fd_;
  int rows_ = 25, cols_ = 80;
  bool taken_over_ = false;
  bool mouse_on_ = false, mouse_motion_ = false;
  bool colour_output_ = true;  // line mode: colours only on a terminal
  InputDecoder decoder_;
  TerminalRenderer renderer_;
  CellGrid last_screen_;
  CursorState last_cursor_;
};

}  // namespace quillon
