/*
 * Shows one of two fixed lists of keys in a double frame spanning rows 2 to 22 and columns 17 to
 * 62, then waits for a single key. ShowKeyWindow saves the screen before drawing and puts it back
 * afterwards. While it waits, a RepaintLayer holds a callback that draws the same window, so the
 * console can draw it again while the window is open. The layer lives in an inner scope, so it is
 * gone before the saved screen is restored.
 */
#include "app/key_help.h"

#include <array>
#include <string_view>

#include "platform/console/repaint_layer.h"
#include "screens/centre_text.h"
#include "screens/saved_screen.h"

namespace quillon {
namespace {

// The 16 lines of the longer list take rows 4 to 19, inside the frame's bottom row 22.
constexpr int kTop = 2, kLeft = 17, kBottom = 22, kRight = 62;
constexpr int kFirstLineRow = 4, kLineCol = 22;

// Thirty characters each, one per row from row 4.
constexpr std::array<std::string_view, 16> kKeyLines = {
    "  F1  File info               ", "  F2  Fields details          ", "  F3  Index generation        ",
    "  F4  Record details          ", "  F5  Go to record no. ...    ", "  F6  Generate HTML table     ",
    "  F7  Search                  ", "  F8  Delete/Recall           ", "  F9  Print                   ",
    "  F10 Quit Quillon            ", "                              ", "  F11 Export SDF/Delimited/Dbf",
    "  F12 Append records          ", "                              ", "  Enter Edit field            ",
    "  Esc   Quit Quillon          ",
};

// The quick views and the search again, thirty characters each.
constexpr std::array<std::string_view, 9> kMoreKeyLines = {
    "  Shift+F7 Search again       ", "                              ", "  Alt+F3   Sort by the column ",
    "           (again: descending,", "           third time: undo)  ", "  Shift+F3 Filter on/off       ",
    "  Shift+F2 The column's values", "                              ", "  Shift+F1 These keys         ",
};

template <size_t kLines>
void DrawKeyWindow(Console& console, std::string_view title,
                   const std::array<std::string_view, kLines>& lines) {
  console.SetColour("n/w");
  console.DispBegin();
  console.Clear(kTop, kLeft, kBottom, kRight);
  console.Box(kTop, kLeft, kBottom, kRight, Console::kDoubleFrame);
  // The title is centred in 42 cells padded with "═" and starts one column right of the left
  // corner, so it sits on the top border.
  console.Write(kTop, kLeft + 1, CentreText(title, 42, "═"));
  for (size_t i = 0; i < lines.size(); ++i) {
    // Each 30-character line is centred in 38 columns starting at column 22.
    console.Write(kFirstLineRow + static_cast<int>(i), kLineCol, CentreText(lines[i], 38));
  }
  console.DispEnd();
}

// Shows the window until any key, which is not passed on.
template <size_t kLines>
void ShowKeyWindow(Console& console, std::string_view title,
                   const std::array<std::string_view, kLines>& lines) {
  // The screen is saved before anything is drawn, so Restore brings back what was under the
  // window.
  SavedScreen saved(console);
  DrawKeyWindow(console, title, lines);
  {
    const RepaintLayer layer(console, [&] { DrawKeyWindow(console, title, lines); });
    // The key is read here and dropped, so the main loop never sees it.
    console.WaitKey();
  }

  saved.Restore();
}

}  // namespace

void ShowKeyHelp(Console& console) { ShowKeyWindow(console, "Quillon available keys", kKeyLines); }

void ShowMoreKeys(Console& console) { ShowKeyWindow(console, "Quillon more keys", kMoreKeyLines); }

}  // namespace quillon
