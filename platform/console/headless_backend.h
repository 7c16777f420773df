// HeadlessBackend: a back end for tests. A fixed size (80x25 by default),
// input from a script of keys and pointer events, a snapshot of what was last
// presented, and a log of tones. A wait for input when the script is empty
// fails the test clearly (the ScriptExhausted exception) instead of hanging.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/backend.h"

namespace quillon {

struct ToneRecord {
  double hertz;
  double ticks;
};

struct LinePiece {
  std::string text;  // UTF-8; "\n" for a line break
  Colour colour;
};

class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted() : std::runtime_error("headless console: input script is empty") {}
};

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(int rows = 25, int cols = 80);

  // Appends keys in the notation of ParseKeys ("<F7>smith<Enter>").
  void Type(std::string_view notation);
  void Click(int row, int col, MouseAction button = MouseAction::kLeftPress);
  void MoveMouse(int row, int col);
  void PushEvent(const InputEvent& event);
  // Appends what a terminal's bytes decode to (keys, mouse reports), as the
  // terminal back end reads them; a lone Esc at the end is settled.
  void Feed(std::string_view terminal_bytes);
  size_t pending_input() const { return script_.size(); }

  // What was last presented.
  const CellGrid& screen() const { return screen_; }
  std::string RowText(int row) const { return screen_.RowText(row); }
  Colour ColourAt(int row, int col) const { return screen_.at(row, col).colour; }
  const CursorState& cursor() const { return cursor_; }
  const std::vector<ToneRecord>& tones() const { return tones_; }
  // Line-mode output: text pieces with their colours, "\n" for breaks.
  const std::string& line_output() const { return line_output_; }
  const std::vector<LinePiece>& line_pieces() const { return line_pieces_; }
  // How many times Present was called (tests of batched drawing).
  int present_count() const { return present_count_; }
  bool taken_over() const { return taken_over_; }
  bool mouse_on() const { return mouse_on_; }
  // Queues a change of size: the size changes when the program reads the
  // resize event, in its place among the keys, as a terminal's would.
  void Resize(int rows, int cols);

  // Backend
  void LineText(std::string_view text, Colour colour) override;
  void LineBreak() override;
  Status TakeOver(int min_rows, int min_cols) override;
  void Release() override;
  int rows() const override { return rows_; }
  int cols() const override { return cols_; }
  void Present(const CellGrid& screen, const CursorState& cursor) override;
  std::optional<InputEvent> ReadInput(int timeout_ms) override;
  void SetMouse(bool on, bool report_motion) override;
  void Tone(double hertz, double ticks) override;

 private:
  int rows_, cols_;
  std::deque<InputEvent> script_;
  CellGrid screen_;
  CursorState cursor_;
  std::vector<ToneRecord> tones_;
  std::string line_output_;
  std::vector<LinePiece> line_pieces_;
  int present_count_ = 0;
  bool taken_over_ = false;
  bool mouse_on_ = false;
};

}  // namespace quillon
