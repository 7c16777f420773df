/*
 * A scripted console backend for running without a terminal. Type, Click, MoveMouse, Feed, Resize
 * and PushEvent queue input events, and ReadInput hands them back in the order they were queued.
 * Present keeps only the last grid and cursor it was given and counts its calls. Line text, line
 * breaks and tones are recorded for later inspection.
 */
#include "platform/console/headless_backend.h"

#include "platform/console/input_decoder.h"

namespace quillon {
namespace {

InputEvent EventOfKind(InputEvent::Kind kind) {
  InputEvent event;
  event.kind = kind;
  return event;
}

InputEvent MouseEvent(MouseAction action, int row, int col) {
  InputEvent event = EventOfKind(InputEvent::Kind::kMouse);
  event.mouse = action;
  event.row = row, event.col = col;
  return event;
}

}  // namespace

HeadlessBackend::HeadlessBackend(int rows, int cols) : rows_(rows), cols_(cols), screen_(rows, cols) {}

void HeadlessBackend::Type(std::string_view notation) {
  // The whole notation is parsed before anything is queued, so a malformed notation throws and
  // adds none of its keys.
  std::optional<std::vector<Key>> keys = ParseKeys(notation);
  if (!keys)
    throw std::invalid_argument("headless console: malformed key notation: " + std::string(notation));
  for (const Key& key : *keys) {
    InputEvent event = EventOfKind(InputEvent::Kind::kKey);
    event.key = key;
    script_.push_back(event);
  }
}

void HeadlessBackend::Click(int row, int col, MouseAction button) {
  script_.push_back(MouseEvent(button, row, col));
}

void HeadlessBackend::MoveMouse(int row, int col) {
  script_.push_back(MouseEvent(MouseAction::kMove, row, col));
}

void HeadlessBackend::PushEvent(const InputEvent& event) { script_.push_back(event); }

void HeadlessBackend::Feed(std::string_view terminal_bytes) {
  InputDecoder decoder;
  decoder.Feed(terminal_bytes);
  // Ticking the decoder by its Esc timeout before draining lets this same call release any events
  // the decoder holds for that timeout.
  decoder.Tick(decoder.esc_timeout_ms());
  while (std::optional<InputEvent> event = decoder.Next()) script_.push_back(*event);
}

void HeadlessBackend::Resize(int rows, int cols) {
  InputEvent resize = EventOfKind(InputEvent::Kind::kResize);
  resize.row = rows, resize.col = cols;
  script_.push_back(resize);
}

void HeadlessBackend::LineText(std::string_view text, Colour colour) {
  line_output_ += text;
  line_pieces_.push_back(LinePiece{std::string(text), colour});
}

void HeadlessBackend::LineBreak() {
  line_output_ += '\n';
  line_pieces_.push_back(LinePiece{"\n", Colour{}});
}

Status HeadlessBackend::TakeOver(int min_rows, int min_cols) {
  // Either dimension below its minimum fails. The message gives the size as columns x rows, e.g.
  // "80x25".
  if (rows_ < min_rows || cols_ < min_cols) {
    return Status::InvalidArgument("The screen is " + std::to_string(cols_) + "x" + std::to_string(rows_) +
                                   "; Quillon needs at least " + std::to_string(min_cols) + "x" +
                                   std::to_string(min_rows) + ".");
  }
  taken_over_ = true;
  return Status::Ok();
}

void HeadlessBackend::Release() {
  taken_over_ = false;
  mouse_on_ = false;
}

void HeadlessBackend::Present(const CellGrid& screen, const CursorState& cursor) {
  screen_ = screen;
  cursor_ = cursor;
  ++present_count_;
}

std::optional<InputEvent> HeadlessBackend::ReadInput(int timeout_ms) {
  if (script_.empty()) {
    // When the script is empty, a read without a timeout (negative) throws instead of waiting
    // forever, while a timed read returns nothing.
    if (timeout_ms < 0) throw ScriptExhausted();
    return std::nullopt;
  }
  InputEvent event = script_.front();
  script_.pop_front();
  // The size changes when the resize is read, not when it is queued, and only for positive
  // dimensions.
  if (event.kind == InputEvent::Kind::kResize && event.row > 0 && event.col > 0)
    rows_ = event.row, cols_ = event.col;
  return event;
}

void HeadlessBackend::SetMouse(bool on, bool /*report_motion*/) { mouse_on_ = on; }

void HeadlessBackend::Tone(double hertz, double ticks) { tones_.push_back(ToneRecord{hertz, ticks}); }

}  // namespace quillon
