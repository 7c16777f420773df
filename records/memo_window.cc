/*
 * Draws a framed, titled window over a saved part of the screen and hands its inside to MemoView
 * to scroll. The saved screen and colour go back whether or not the view ran out of memory; the
 * alert for that comes only afterwards, over the restored screen.
 */
#include "records/memo_window.h"

#include <new>

#include "platform/console/alert.h"
#include "platform/console/memo_view.h"
#include "platform/console/repaint_layer.h"

namespace quillon {
namespace {

constexpr int kTop = 10, kLeft = 10, kBottom = 22, kRight = 69;
constexpr std::u32string_view kMemoFrame = U"╒═╕│╛═╘│";
constexpr std::string_view kWindowColour = "B/W,B/BG,,,B/W";
constexpr std::string_view kTitleColour = "W+/B,N/BG";
constexpr std::string_view kMemoTooBigText = "Not enough memory to show this memo";

int CharCount(std::string_view utf8) {
  int count = 0;
  // Counts bytes that are not UTF-8 continuation bytes, so a two-byte "é" counts once.
  for (unsigned char byte : utf8) count += (byte & 0xC0) != 0x80;
  return count;
}

}  // namespace

void ShowMemoWindow(Console& console, std::string_view heading, const std::string& memo) {
  const ScreenImage saved = console.Save(kTop, kLeft, kBottom, kRight);
  const std::string colour = console.SetColour(kWindowColour);
  const RepaintLayer keep_screen(console, nullptr);  // the memo view keeps its own state

  console.DispBegin();
  console.Clear(kTop, kLeft, kBottom, kRight);
  console.Box(kTop, kLeft, kBottom, kRight, kMemoFrame);
  console.SetColour(kTitleColour);
  // A 10-character heading starts at (76 - 10) / 2 = 33; with its blanks it spans columns 33 to
  // 46, centred like the window's 10 to 69.
  console.Write(kTop, (76 - CharCount(heading)) / 2, "  " + std::string(heading) + "  ");
  console.SetColour(kWindowColour);
  console.DispEnd();

  bool shown = true;
  try {
    MemoView(console, kTop + 1, kLeft + 1, kBottom - 1, kRight - 1, memo);
  } catch (const std::bad_alloc&) {
    shown = false;  // told once the window is gone
  }

  console.Restore(saved);
  console.SetColour(colour);
  if (!shown) Alert(console, kMemoTooBigText);
}

}  // namespace quillon
