// Console: the text screen the program draws on and the input it reads.
//
// Drawing goes into an in-memory grid; between the outermost DispBegin and
// DispEnd nothing reaches the back end, and the back end is also brought up
// to date before every wait for input. Program texts are UTF-8; values of
// the table are bytes in the text code page (SetTextCodePage) and are
// decoded for the screen. Every glyph written is printable: control
// characters are shown as their code page 437 pictures.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/code_page.h"
#include "platform/base/status.h"
#include "platform/base/value.h"
#include "platform/console/backend.h"
#include "platform/console/cell_grid.h"
#include "platform/console/colour.h"
#include "platform/console/key.h"

namespace quillon {

// A saved rectangle of the screen.
struct ScreenImage {
  int top = 0, left = 0;
  CellGrid cells;
};

// What the event wait delivers: the event code, the key of a key event (the
// empty key otherwise; what the program dispatches on) and, for pointer
// events, the pointer's row and column.
struct Event {
  Event() = default;
  explicit Event(int event_code, int pointer_row = -1, int pointer_col = -1, Key event_key = {})
      : code(event_code), row(pointer_row), col(pointer_col), key(event_key) {}
  int code = 0;
  int row = -1;
  int col = -1;
  Key key;
};

struct ConsoleSettings {
  std::string date_format{kDefaultDateFormat};
  bool century = true;        // four-digit years
  bool scoreboard = true;     // insert-mode and invalid-date notices on row 0
  bool intensity = true;      // "*" on a background gives a bright background
  int epoch = kDefaultEpoch;  // two-digit years typed are read from here
};

class Console {
 public:
  explicit Console(std::unique_ptr<Backend> backend);
  ~Console();

  Backend& backend() { return *backend_; }
  ConsoleSettings& settings() { return settings_; }
  const ConsoleSettings& settings() const { return settings_; }

  // ---- Before the screen is taken over ---------------------------------------
  // Console text at the terminal's cursor, like an ordinary command's output.
  void LineText(std::string_view utf8, std::string_view colour_setting);
  void LineBreak();

  // The smallest screen the program lays out.
  static constexpr int kMinRows = 24, kMinCols = 80;

  // Takes the screen over; a screen smaller than 80x24 is refused with a
  // clear message. Release gives the screen back (also done on destruction).
  Status TakeOver();
  void Release();

  // ---- Geometry ----------------------------------------------------------------
  int MaxRow() const;  // last row number (24 on 80x25)
  int MaxCol() const;  // last column number (79 on 80 columns)
  // Adopts a new back-end size (after a resize event): what fits of the grid
  // is kept, new cells are blank, the repaint layers draw the screen anew
  // (see below), and the whole screen is shown again.
  void Resize();

  // ---- Drawing again at a new size -------------------------------------------------
  // The terminal may change size while a window waits for input. Whatever
  // is open keeps a repaint layer (platform/console/repaint_layer.h): after
  // a resize the console runs the layers bottom (the main screen) to top,
  // so the screen is drawn at the new size with the open windows over it.
  // A layer without a repaint keeps what the screen shows: the layers under
  // it are not run. Returns the layer's number for PopRepaint.
  int PushRepaint(std::function<void()> repaint);
  void PopRepaint(int layer);

  // ---- Drawing -------------------------------------------------------------------
  void DispBegin();
  void DispEnd();
  // Text at a position, in the standard colour of a colour text (the current
  // one when none is given); clipped at the screen's edge. Moves the cursor
  // to just after the text.
  void Write(int row, int col, std::string_view utf8);
  void Write(int row, int col, std::string_view utf8, std::string_view colour_setting);
  // Text at the cursor.
  void WriteHere(std::string_view utf8);
  // A value through a picture at a position (text values are decoded from
  // the text code page). Empty picture: the value's default text.
  void WriteValue(int row, int col, const Value& value, std::string_view picture,
                  std::string_view colour_setting = {});
  // Clears a rectangle (inclusive) to blanks in the current standard colour.
  void Clear(int top, int left, int bottom, int right);
  void ClearAll();
  // Glyphs (already printable) at a position in a colour, clipped; the
  // cursor moves to just after them. The primitive under every write.
  void Put(int row, int col, std::u32string_view glyphs, Colour colour);
  // Text bytes in the text code page (table data) at a position.
  void WriteBytes(int row, int col, std::string_view bytes, std::string_view colour_setting = {});
  // The standard and enhanced colours of a colour text read over the current one
  // (the current standard/enhanced colour when the text is empty).
  Colour StandardOf(std::string_view colour_setting) const;
  Colour EnhancedOf(std::string_view colour_setting) const;
  // A box: frame "1" single line, "2" double line, an eight-character frame
  // (corners and sides clockwise from the top left), optionally followed by a
  // ninth fill character; a one-character text fills the box with it.
  void Box(int top, int left, int bottom, int right, std::u32string_view frame,
           std::string_view colour_setting = {});
  static constexpr std::u32string_view kSingleFrame = U"┌─┐│┘─└│";
  static constexpr std::u32string_view kDoubleFrame = U"╔═╗║╝═╚║";

  ScreenImage Save(int top, int left, int bottom, int right) const;
  ScreenImage SaveAll() const;
  void Restore(const ScreenImage& image);

  // The glyph and colour grid as it stands (for tests and snapshots).
  const CellGrid& grid() const { return grid_; }

  // ---- Colour, cursor, code page -----------------------------------------------------
  // Sets the colour; returns the previous specification as text.
  std::string SetColour(std::string_view colour_setting);
  std::string ColourText() const;
  const ColourSetting& colour() const { return colour_; }
  int row() const { return cursor_.row; }
  int col() const { return cursor_.col; }
  void SetPos(int row, int col);
  // Sets the cursor shape (0 hidden, 1 normal, 2 insert); returns the previous one.
  int SetCursor(int shape);
  int cursor_shape() const { return cursor_.shape; }
  void SetTextCodePage(CodePage page) { code_page_ = page; }
  CodePage text_code_page() const { return code_page_; }

  // ---- Input ----------------------------------------------------------------------------
  // Next event, no time limit (pushed keys first); its key as the event wait
  // reads it (EventWaitForm). Pointer events only while the mouse is on: a
  // wheel step is then the Up or Down key, and no mouse report reaches a
  // screen that switched the mouse off (a form), whatever was in flight.
  Event WaitEvent();
  // Work done in pieces while the event wait has no input (the rest of a
  // check of a file): called again and again while no input is pending,
  // until it gives false; that wait then returns kIdleDone. Empty: none.
  // Only the event wait runs it: what a procedure's own waits read is
  // answered at once, as before.
  void SetIdleWork(std::function<bool()> work) { idle_work_ = std::move(work); }
  bool has_idle_work() const { return static_cast<bool>(idle_work_); }
  // Motion events are reported only when report_motion is set.
  void SetMouse(bool on, bool report_motion = false);
  bool mouse() const { return mouse_on_; }
  // Next key as the key wait reads it (KeyWaitForm), no time limit (pushed
  // keys first). Pointer events are passed over, a wheel step is read as for
  // the event wait.
  Key WaitKey();
  // A pending key (which becomes the last key), or Key{} when none is pending.
  Key PollKey();
  // The last key either wait read, in the key wait's form.
  const Key& last_key() const { return last_key_; }
  // The last key as it was typed, with the modifiers it came with (the key
  // wait drops an Alt that only a typed key still shows).
  const Key& last_typed_key() const { return last_typed_key_; }
  // Pushes keys to be read back by the key and event waits as the key wait
  // reads them; keys the key wait passes over are dropped.
  void PushKeys(const std::vector<Key>& keys);
  // Binds an action to a key (in the key wait's form); an empty action
  // removes it. Field entries run the action when the key is pressed.
  void SetKeyAction(const Key& key, std::function<void()> action);
  const std::function<void()>* KeyAction(const Key& key) const;

  // ---- Sound -------------------------------------------------------------------------------
  // A tone; ticks are 1/18.2 s.
  void Tone(double hertz, double ticks);

  // Brings the back end up to date with the grid and cursor.
  void Flush();
  // The text of a value through a picture, in the settings and code page in
  // force (bytes in the text code page for text values).
  std::string FormatPicture(const Value& value, std::string_view picture) const;

 private:
  Colour Effective(Colour colour) const;
  void Drawn();  // shows the change unless drawing is batched
  void RunRepaintLayers();
  void NoteKey(const Key& key);
  // The key a wheel step stands for while the mouse is on.
  std::optional<Key> WheelKey(const InputEvent& input) const;
  // The first pushed key, taken off the queue and noted as the last key.
  std::optional<Key> TakePushedKey();
  // Next key in the key wait's form, waiting up to timeout_ms (-1: no
  // limit); nothing when none came.
  std::optional<Key> ReadKey(int timeout_ms);
  std::unique_ptr<Backend> backend_;
  ConsoleSettings settings_;
  CellGrid grid_;
  CursorState cursor_;
  ColourSetting colour_;
  CodePage code_page_;
  int draw_depth_ = 0;
  bool mouse_motion_ = false;
  bool taken_over_ = false;
  bool mouse_on_ = false;
  Key last_key_;
  Key last_typed_key_;
  std::vector<Key> pushed_;
  std::function<bool()> idle_work_;
  std::vector<std::pair<Key, std::function<void()>>> key_actions_;
  std::vector<std::pair<int, std::function<void()>>> repaint_layers_;
  int next_repaint_layer_ = 1;
};

}  // namespace quillon
