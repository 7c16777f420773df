#include "app/key_help.h"

#include <array>
#include <string_view>

#include "platform/console/repaint_layer.h"
#include "screens/centre_text.h"
#include "screens/saved_screen.h"

namespace quillon {
namespace {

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

void DrawKeyWindow(Console& console) {
  console.SetColour("n/w");
  console.DispBegin();
  console.Clear(kTop, kLeft, kBottom, kRight);
  console.Box(kTop, kLeft, kBottom, kRight, Console::kDoubleFrame);
  console.Write(kTop, kLeft + 1, CentreText("Quillon available keys", 42, "═"));
  for (size_t i = 0; i < kKeyLines.size(); ++i) {
    console.Write(kFirstLineRow + static_cast<int>(i), kLineCol, CentreText(kKeyLines[i], 38));
  }
  console.DispEnd();
}

}  // namespace

void ShowKeyHelp(Console& console) {
  SavedScreen saved(console);
  DrawKeyWindow(console);
  {
    const RepaintLayer layer(console, [&console] { DrawKeyWindow(console); });
    console.WaitKey();
  }

  saved.Restore();
}

}  // namespace quillon
