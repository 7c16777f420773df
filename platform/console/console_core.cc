/*
 * Console holds an in-memory grid of cells, a cursor and a current ColourSetting, and hands them
 * to the Backend only through Flush. Each drawing call changes the grid and then calls Drawn,
 * which flushes at once unless a DispBegin/DispEnd batch is open. The input waits flush first,
 * serve pushed keys before reading the back end, read wheel steps as Up/Down keys while the mouse
 * is on, and on a resize rebuild the grid and rerun the repaint layers. TakeOver rebuilds the grid
 * at the taken-over size and hands the mouse mode to the back end; Release undoes it only once and
 * also runs on destruction.
 */
#include "platform/console/console_core.h"

#include <algorithm>

#include "platform/base/picture.h"

namespace quillon {
// grid_ is sized from backend_, which works because backend_ is declared before grid_; the backend
// must not be null. The blank cells use the default standard colour, not Effective or colour_.
Console::Console(std::unique_ptr<Backend> backend)
    : backend_(std::move(backend)),
      grid_(backend_->rows(), backend_->cols(), Cell{U' ', ColourSetting{}.standard()}) {}

Console::~Console() { Release(); }

// ---- Line mode -----------------------------------------------------------------

void Console::LineText(std::string_view utf8, std::string_view colour_setting) {
  // The text is decoded to glyphs and encoded again, so the back end is sent the UTF-8 that
  // Utf8ToGlyphs reads from the input rather than the bytes as given.
  std::string safe;
  safe.reserve(utf8.size());
  for (char32_t glyph : Utf8ToGlyphs(utf8)) AppendUtf8(safe, glyph);
  backend_->LineText(safe, Effective(StandardOf(colour_setting)));
}

void Console::LineBreak() { backend_->LineBreak(); }

Status Console::TakeOver() {
  // A second TakeOver while the screen is held does nothing and reports success.
  if (taken_over_) return Status::Ok();
  Status status = backend_->TakeOver(kMinRows, kMinCols);
  if (!status.ok()) return status;
  taken_over_ = true;
  // The grid is rebuilt at the size the back end has after taking over, blank in the current
  // effective standard colour; what was drawn before is dropped.
  grid_ = CellGrid(backend_->rows(), backend_->cols(), Cell{U' ', Effective(colour_.standard())});
  // A mouse mode set before the takeover reaches the back end only here.
  backend_->SetMouse(mouse_on_, mouse_motion_);
  Flush();
  return Status::Ok();
}

void Console::Release() {
  if (!taken_over_) return;
  taken_over_ = false;
  backend_->Release();
}

// ---- Geometry -------------------------------------------------------------------

int Console::MaxRow() const { return grid_.rows() - 1; }
// Both are -1 on an empty grid; Flush clamps with std::max so the cursor stays at 0 then.
int Console::MaxCol() const { return grid_.cols() - 1; }

void Console::Resize() {
  int rows = backend_->rows(), cols = backend_->cols();
  // An unchanged size neither repaints nor flushes.
  if (rows == grid_.rows() && cols == grid_.cols()) return;
  CellGrid resized(rows, cols, Cell{U' ', Effective(colour_.standard())});
  // Only the top-left overlap is copied: going from 25x80 to 24x100 keeps rows 0 to 23, columns 0
  // to 79, and leaves columns 80 to 99 blank.
  for (int row = 0; row < std::min(rows, grid_.rows()); ++row) {
    for (int col = 0; col < std::min(cols, grid_.cols()); ++col) resized.at(row, col) = grid_.at(row, col);
  }
  grid_ = std::move(resized);
  RunRepaintLayers();
  Flush();
}

// Numbers start at 1 and are never reused, so PopRepaint can close layers in any order.
int Console::PushRepaint(std::function<void()> repaint) {
  repaint_layers_.emplace_back(next_repaint_layer_, std::move(repaint));
  return next_repaint_layer_++;
}

void Console::PopRepaint(int layer) {
  // An unknown number removes nothing.
  std::erase_if(repaint_layers_, [layer](const auto& entry) { return entry.first == layer; });
}

void Console::RunRepaintLayers() {
  // From the top-most layer that keeps the screen as it is.
  size_t first = 0;
  // first ends just past the last layer without a repaint: for [A, none, B, C] it is 2, so only B
  // and C run.
  for (size_t i = 0; i < repaint_layers_.size(); ++i) {
    if (!repaint_layers_[i].second) first = i + 1;
  }
  // When the top layer has no repaint, nothing is redrawn.
  if (first == repaint_layers_.size()) return;
  // A copy: a layer may open or close layers of its own while it draws.
  const std::vector<std::pair<int, std::function<void()>>> layers(repaint_layers_.begin() + first,
                                                                  repaint_layers_.end());
  // The cursor and colour are saved so that whatever the layers draw leaves them as they were.
  const CursorState cursor = cursor_;
  const ColourSetting colour = colour_;
  // The batch makes the layers reach the back end in one Flush at DispEnd.
  DispBegin();
  for (const auto& [number, repaint] : layers) repaint();
  cursor_ = cursor;
  colour_ = colour;
  DispEnd();
}

// ---- Drawing --------------------------------------------------------------------

void Console::DispBegin() { ++draw_depth_; }

void Console::DispEnd() {
  // A DispEnd without a matching DispBegin is ignored.
  if (draw_depth_ == 0) return;
  if (--draw_depth_ == 0) Flush();
}

void Console::Drawn() {
  if (draw_depth_ == 0) Flush();
}

Colour Console::Effective(Colour colour) const {
  // Clears the bright bit of the background: 9 (bright blue) becomes 1.
  if (!settings_.intensity) colour.background &= 7;
  return colour;
}

Colour Console::StandardOf(std::string_view colour_setting) const {
  // A non-empty text is parsed over colour_, so the pairs it leaves out keep the current ones.
  return colour_setting.empty() ? colour_.standard() : ParseColourSetting(colour_setting, colour_).standard();
}

Colour Console::EnhancedOf(std::string_view colour_setting) const {
  return colour_setting.empty() ? colour_.enhanced() : ParseColourSetting(colour_setting, colour_).enhanced();
}

void Console::Put(int row, int col, std::u32string_view glyphs, Colour colour) {
  // Put applies Effective itself, so callers may pass the colours of a specification as they
  // stand.
  colour = Effective(colour);
  if (row >= 0 && row < grid_.rows()) {
    for (size_t i = 0; i < glyphs.size(); ++i) {
      int at = col + static_cast<int>(i);
      if (at < 0) continue;
      if (at >= grid_.cols()) break;
      grid_.at(row, at) = Cell{PrintableGlyph(glyphs[i]), colour};
    }
  }
  // The cursor moves even when the row is off the screen or the text is clipped: Put(3, 78,
  // U"abcd") fills columns 78 and 79 and leaves the cursor at column 82, which Flush clamps only
  // for display.
  cursor_.row = row;
  cursor_.col = col + static_cast<int>(glyphs.size());
  Drawn();
}

void Console::Write(int row, int col, std::string_view utf8) {
  Put(row, col, Utf8ToGlyphs(utf8), colour_.standard());
}

void Console::Write(int row, int col, std::string_view utf8, std::string_view colour_setting) {
  Put(row, col, Utf8ToGlyphs(utf8), StandardOf(colour_setting));
}

void Console::WriteHere(std::string_view utf8) { Write(cursor_.row, cursor_.col, utf8); }

void Console::WriteBytes(int row, int col, std::string_view bytes, std::string_view colour_setting) {
  // The bytes are decoded in the text code page in force.
  Put(row, col, DecodeToGlyphs(bytes, code_page_), StandardOf(colour_setting));
}

std::string Console::FormatPicture(const Value& value, std::string_view picture) const {
  PictureContext context;
  context.date_format = settings_.date_format;
  context.code_page = code_page_;
  return FormatValue(value, picture, context);
}

void Console::WriteValue(int row, int col, const Value& value, std::string_view picture,
                         std::string_view colour_setting) {
  // Only text values carry code page bytes; every other formatted value is
  // ASCII, which reads the same in every page.
  WriteBytes(row, col, FormatPicture(value, picture), colour_setting);
}

// The rectangle is clamped to the screen; an inverted one clears nothing but still moves the
// cursor to its clamped top-left.
void Console::Clear(int top, int left, int bottom, int right) {
  Cell blank{U' ', Effective(colour_.standard())};
  top = std::max(top, 0), left = std::max(left, 0);
  bottom = std::min(bottom, MaxRow()), right = std::min(right, MaxCol());
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) grid_.at(row, col) = blank;
  }
  cursor_.row = std::max(top, 0), cursor_.col = std::max(left, 0);
  Drawn();
}

void Console::ClearAll() { Clear(0, 0, MaxRow(), MaxCol()); }

void Console::Box(int top, int left, int bottom, int right, std::u32string_view frame,
                  std::string_view colour_setting) {
  // An inverted rectangle draws nothing and leaves the cursor where it is.
  if (bottom < top || right < left) return;
  std::u32string_view sides;
  std::optional<char32_t> fill;
  // U"2" is the double frame, any other single character is a fill with no frame, eight or more
  // characters give the sides plus an optional ninth fill, and anything else is the single frame:
  // U"X" fills, U"12" draws single lines.
  if (frame == U"2") {
    sides = kDoubleFrame;
  } else if (frame.size() == 1 && frame != U"1") {
    fill = frame[0];
  } else if (frame.size() >= 8) {
    sides = frame.substr(0, 8);
    if (frame.size() >= 9) fill = frame[8];
  } else {
    sides = kSingleFrame;  // "1", none, or a frame text too short to read
  }
  Colour colour = Effective(StandardOf(colour_setting));
  auto set = [&](int row, int col, char32_t glyph) {
    if (grid_.contains(row, col)) grid_.at(row, col) = Cell{PrintableGlyph(glyph), colour};
  };
  if (fill && sides.empty()) {
    for (int row = top; row <= bottom; ++row) {
      for (int col = left; col <= right; ++col) set(row, col, *fill);
    }
  } else {
    // Corners and sides clockwise from the top left: TL T TR R BR B BL L.
    for (int col = left + 1; col < right; ++col) set(top, col, sides[1]), set(bottom, col, sides[5]);
    // The corners are set after the sides, so in a one-row or one-column box they overwrite the
    // side glyphs where the edges meet.
    for (int row = top + 1; row < bottom; ++row) set(row, left, sides[7]), set(row, right, sides[3]);
    set(top, left, sides[0]);
    set(top, right, sides[2]);
    set(bottom, right, sides[4]);
    set(bottom, left, sides[6]);
    if (fill) {
      for (int row = top + 1; row < bottom; ++row) {
        for (int col = left + 1; col < right; ++col) set(row, col, *fill);
      }
    }
  }
  // The cursor goes to the first cell inside the frame, even when that is off the screen.
  cursor_.row = top + 1, cursor_.col = left + 1;
  Drawn();
}

// A rectangle wholly off the screen gives an image with no cells, at its clamped top-left.
ScreenImage Console::Save(int top, int left, int bottom, int right) const {
  top = std::max(top, 0), left = std::max(left, 0);
  bottom = std::min(bottom, MaxRow()), right = std::min(right, MaxCol());
  ScreenImage image;
  image.top = top, image.left = left;
  if (bottom < top || right < left) return image;
  image.cells = CellGrid(bottom - top + 1, right - left + 1);
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) image.cells.at(row - top, col - left) = grid_.at(row, col);
  }
  return image;
}

ScreenImage Console::SaveAll() const { return Save(0, 0, MaxRow(), MaxCol()); }

// Each cell goes back to its old position; cells that no longer fall on the grid after a resize
// are skipped. The saved colours are already effective.
void Console::Restore(const ScreenImage& image) {
  for (int row = 0; row < image.cells.rows(); ++row) {
    for (int col = 0; col < image.cells.cols(); ++col) {
      if (grid_.contains(image.top + row, image.left + col))
        grid_.at(image.top + row, image.left + col) = image.cells.at(row, col);
    }
  }
  Drawn();
}

// ---- Colour, cursor ---------------------------------------------------------------

std::string Console::SetColour(std::string_view colour_setting) {
  // The previous setting is taken as text before parsing, so it can be passed back to SetColour to
  // restore it.
  std::string previous = ColourText();
  colour_ = ParseColourSetting(colour_setting, colour_);
  return previous;
}

std::string Console::ColourText() const { return ColourSettingText(colour_); }

void Console::SetPos(int row, int col) {
  cursor_.row = row, cursor_.col = col;
  Drawn();
}

int Console::SetCursor(int shape) {
  int previous = cursor_.shape;
  // Out-of-range shapes are clamped: 5 becomes 2 and -1 becomes 0.
  cursor_.shape = std::clamp(shape, 0, 2);
  Drawn();
  return previous;
}

void Console::Flush() {
  // Only the shown copy is clamped; cursor_ keeps its off-screen position.
  CursorState shown = cursor_;
  shown.row = std::clamp(shown.row, 0, std::max(MaxRow(), 0));
  shown.col = std::clamp(shown.col, 0, std::max(MaxCol(), 0));
  backend_->Present(grid_, shown);
}

// ---- Input ----------------------------------------------------------------------------

void Console::NoteKey(const Key& key) {
  // last_key_ is the empty key when the key wait has no form for the key; last_typed_key_ always
  // keeps the key as given.
  last_key_ = KeyWaitForm(key).value_or(Key{});
  last_typed_key_ = key;
}

std::optional<Key> Console::TakePushedKey() {
  // Pushed keys come out first in, first out.
  if (pushed_.empty()) return std::nullopt;
  Key key = pushed_.front();
  pushed_.erase(pushed_.begin());
  NoteKey(key);
  return key;
}

// Only wheel steps map to keys; other mouse actions, and all of them while the mouse is off, give
// nothing.
std::optional<Key> Console::WheelKey(const InputEvent& input) const {
  if (input.kind != InputEvent::Kind::kMouse || !mouse_on_) return std::nullopt;
  if (input.mouse == MouseAction::kWheelUp) return Key{KeyName::kUp};
  if (input.mouse == MouseAction::kWheelDown) return Key{KeyName::kDown};
  return std::nullopt;
}

Event Console::WaitEvent() {
  Flush();
  // A pushed key is delivered before anything the back end holds.
  if (std::optional<Key> key = TakePushedKey()) return Event{EventCodeOf(*key), -1, -1, *key};
  for (;;) {
    // With idle work pending, the read does not wait, so the work runs between inputs; without it,
    // the read waits with no limit.
    std::optional<InputEvent> input = backend_->ReadInput(idle_work_ ? 0 : -1);
    if (!input) {
      // Work that returns false is cleared and produces one kIdleDone; work that returns true is
      // called again after the next empty read.
      if (idle_work_ && !idle_work_()) {
        idle_work_ = nullptr;
        return Event{event_code::kIdleDone};
      }
      continue;
    }
    std::optional<Key> key = WheelKey(*input);
    // For key input, EventWaitForm replaces the wheel result; a key it gives nothing for falls
    // through to the switch and is skipped.
    if (input->kind == InputEvent::Kind::kKey) key = EventWaitForm(input->key);
    if (key) {
      const int code = EventCodeOf(*key);
      // Keys whose event code is 0 are skipped without becoming the last key.
      if (code == 0) continue;
      NoteKey(*key);
      return Event{code, -1, -1, *key};
    }
    switch (input->kind) {
      case InputEvent::Kind::kKey:
        continue;
      case InputEvent::Kind::kMouse:
        if (!mouse_on_) continue;
        if (input->mouse == MouseAction::kMove) {
          if (!mouse_motion_) continue;
          return Event{event_code::kMouseMove, input->row, input->col};
        }
        return Event{PressEventCode(input->mouse), input->row, input->col};
      case InputEvent::Kind::kResize:
        Resize();
        return Event{event_code::kResize};
    }
  }
}

void Console::SetMouse(bool on, bool report_motion) {
  mouse_on_ = on;
  // Motion is reported only while the mouse is on, whatever report_motion says.
  mouse_motion_ = on && report_motion;
  backend_->SetMouse(mouse_on_, mouse_motion_);
}

Key Console::WaitKey() {
  std::optional<Key> key;
  while (!key) key = ReadKey(-1);
  return *key;
}

Key Console::PollKey() { return ReadKey(0).value_or(Key{}); }

std::optional<Key> Console::ReadKey(int timeout_ms) {
  Flush();
  // The pushed key was already turned into the key wait's form by PushKeys, and NoteKey has just
  // set last_key_ from it.
  if (TakePushedKey()) return last_key_;
  for (;;) {
    std::optional<InputEvent> input = backend_->ReadInput(timeout_ms);
    if (!input) {
      // A limit of -1 reads again for ever; 0 returns nothing as soon as no input is pending.
      if (timeout_ms < 0) continue;
      return std::nullopt;
    }
    // A resize is absorbed inside the key wait and reported to nobody.
    if (input->kind == InputEvent::Kind::kResize) {
      Resize();
      continue;
    }
    std::optional<Key> key = WheelKey(*input);
    if (input->kind == InputEvent::Kind::kKey) key = input->key;
    // Non-wheel mouse input and keys with no key-wait form are skipped.
    if (!key || !KeyWaitForm(*key)) continue;
    NoteKey(*key);
    return last_key_;
  }
}

void Console::PushKeys(const std::vector<Key>& keys) {
  for (const Key& key : keys) {
    // Keys are queued already in the key wait's form.
    if (std::optional<Key> read = KeyWaitForm(key)) pushed_.push_back(*read);
  }
}

void Console::SetKeyAction(const Key& key, std::function<void()> action) {
  // Each key has at most one action; binding a key again replaces its action and moves it to the
  // end of the list.
  auto bound = std::find_if(key_actions_.begin(), key_actions_.end(),
                            [&key](const auto& entry) { return entry.first == key; });
  if (bound != key_actions_.end()) key_actions_.erase(bound);
  if (action) key_actions_.emplace_back(key, std::move(action));
}

// The pointer goes stale after a later SetKeyAction call.
const std::function<void()>* Console::KeyAction(const Key& key) const {
  for (const auto& [bound_key, action] : key_actions_)
    if (bound_key == key) return &action;
  return nullptr;
}

// ---- Sound -------------------------------------------------------------------------------

void Console::Tone(double hertz, double ticks) { backend_->Tone(hertz, ticks); }

}  // namespace quillon
