/*
 * Draws the F1 window of file facts and waits for one key before restoring the screen.
 * ShowFileInfo saves the screen, reads the table's figures again, and paints a double-framed box
 * in its own colour. WriteFacts fills rows 4 to 12 with the table's figures and adds a divider,
 * the version line and the credits. Rows 7 and 10 stay free for WriteViewFact's sort and filter
 * texts. A WindowImageLayer over the window's rectangle stays alive while the key is awaited.
 */
#include "info/file_info.h"

#include <string>

#include "platform/console/repaint_layer.h"
#include "screens/centre_text.h"
#include "screens/saved_screen.h"

namespace quillon {
namespace {

// The window's rectangle. Centred texts start at kLeft + 1, which is column 18, and are 42 wide,
// so they end at column 59, inside the right frame at column 62.
constexpr int kTop = 2, kLeft = 17, kBottom = 20, kRight = 62;
constexpr int kInnerWidth = 42;
// Every label is 19 characters, as in "     Name of File: ", so values start at column 41.
constexpr int kLabelCol = 22;
constexpr std::string_view kWindowColour = "N/W";
// "♦" is the code page 437 picture of byte 4.
constexpr std::string_view kVersionLine = "Quillon ♦ Version 0.99 ";
constexpr std::string_view kCredits1 = "Quillon - a dBase III table viewer";
constexpr std::string_view kCredits2 = "Free software under the MIT licence";

// Counts pieces, not bytes, so a multibyte line glyph such as "─" is repeated as a whole. A count
// of zero or less gives an empty text.
std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// A fact of the view, on a row the table's facts leave free, cut at the frame.
void WriteViewFact(Console& console, int row, std::string_view label, std::string_view text) {
  // With no text the label is left out too, so a grid without a sort or filter leaves the row
  // blank.
  if (text.empty()) return;
  constexpr int kValueCol = kLabelCol + 19;
  console.Write(row, kLabelCol, label);
  // The cut keeps kRight - kValueCol = 62 - 41 = 21 bytes, ending at column 61, just left of the
  // frame.
  console.WriteBytes(row, kValueCol, text.substr(0, static_cast<size_t>(kRight - kValueCol)));
}

void WriteFacts(Console& console, Table& table, const std::string& file_name) {
  // Formatted before any drawing starts, through the console's picture formatting with an empty
  // picture.
  const std::string last_update = console.FormatPicture(Value::OfDate(table.LastUpdate()), "");
  // The title sits in the top frame row, padded with "═" so that it joins the double frame on both
  // sides.
  console.Write(kTop, kLeft + 1, CentreText("dBASE File Info", kInnerWidth, "═"));
  console.Write(4, kLabelCol, "     Name of File: " + ShownFileName(file_name));
  console.Write(5, kLabelCol, "     Type of File: " + std::string(TableVersionName(table.table_version())));
  console.Write(6, kLabelCol, "     Last Updated: " + last_update);
  console.Write(8, kLabelCol, "      Header Size: " + std::to_string(table.HeaderSize()) + " bytes");
  console.Write(9, kLabelCol, "      Record Size: " + std::to_string(table.RecordSize()) + " bytes");
  console.Write(11, kLabelCol, " Number of Fields: " + std::to_string(table.FieldCount()));
  console.Write(12, kLabelCol, "Number of Records: " + std::to_string(table.RecCount()));
  // The divider joins the double side frames with "╟" and "╢". Its 62 - 17 - 1 = 44 single lines
  // fill columns 18 to 61.
  console.Write(13, kLeft, "╟" + Repeat("─", kRight - kLeft - 1) + "╢");
  console.Write(14, kLeft + 1, CentreText(kVersionLine, kInnerWidth));
  console.Write(16, kLeft + 1, CentreText(kCredits1, kInnerWidth));
  console.Write(18, kLeft + 2, CentreText(kCredits2, kInnerWidth));
}

}  // namespace

std::string ShownFileName(std::string_view file_name) {
  // Example: "C:\DATA\CUST.DBF" has its colon at 1 and last backslash at 7, so the start becomes 8
  // and the result is "CUST.DBF". "C:CUST.DBF" gives "CUST.DBF", and a name with neither separator
  // is kept whole.
  const size_t colon = file_name.rfind(':');
  const size_t backslash = file_name.rfind('\\');
  size_t start = 0;
  if (colon != std::string_view::npos) start = colon + 1;
  // The comparison makes the later of the two separators win. A backslash before the colon is
  // ignored.
  if (backslash != std::string_view::npos && backslash + 1 > start) start = backslash + 1;
  return std::string(file_name.substr(start));
}

void ShowFileInfo(Console& console, Table& table, const std::string& file_name, std::string_view sort_text,
                  std::string_view filter_text) {
  // Made before anything is drawn, so that the restore at the end covers the whole window.
  SavedScreen saved(console);
  // The figures as the file says now: another station may have appended
  // or written since the table was opened.
  IgnoreStatus(table.Refresh(), "figures that cannot be read again are shown as last read");

  console.DispBegin();
  console.SetColour(kWindowColour);
  console.Clear(kTop, kLeft, kBottom, kRight);
  console.Box(kTop, kLeft, kBottom, kRight, Console::kDoubleFrame);
  WriteFacts(console, table, file_name);
  WriteViewFact(console, 7, "        Sorted by: ", sort_text);
  WriteViewFact(console, 10, "      Filtered by: ", filter_text);
  console.DispEnd();

  // Built after the window is drawn and kept until return, so it is in force during the wait for
  // the key.
  const WindowImageLayer window(console, kTop, kLeft, kBottom, kRight);
  console.WaitKey();

  saved.Restore();
}

}  // namespace quillon
