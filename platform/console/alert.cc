/*
 * Shows a modal box centred on the screen with a message and a row of buttons, and returns the
 * 1-based number of the button chosen, or 0 for Esc. LayOut fixes the box and button positions
 * once from the message and button texts. Draw paints the box on each pass of the event loop and
 * whenever the RepaintLayer is asked to repaint. Alert saves the screen under the box, the cursor
 * position and the cursor shape first, and puts them back after a choice.
 */
#include "platform/console/alert.h"

#include <algorithm>

#include "platform/base/code_page.h"
#include "platform/console/repaint_layer.h"
#include "platform/console/text_wrap.h"

namespace quillon {
namespace {

constexpr CodePage kUtf8{CodePage::kUtf8};

// Each ';' in the message starts a new line. An empty piece (as in "a;;b") still gives a blank
// line, so the break stays visible. The text is wrapped as UTF-8.
std::vector<std::string> MessageLines(std::string_view message, int width) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t end = message.find(';', start);
    std::string_view piece = message.substr(start, end == std::string_view::npos ? end : end - start);
    std::vector<std::string> wrapped = WrapLines(piece, width, kUtf8);
    if (wrapped.empty()) wrapped.emplace_back();
    lines.insert(lines.end(), wrapped.begin(), wrapped.end());
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// Counts glyphs, not bytes, so a multi-byte character takes one column.
int Columns(std::string_view utf8) { return static_cast<int>(Utf8ToGlyphs(utf8).size()); }

// The geometry of one alert box.
struct AlertLayout {
  int top, left, bottom, right;
  std::vector<std::string> lines;
  std::vector<int> button_cols;  // screen column of each button's first cell
};

AlertLayout LayOut(const Console& console, std::string_view message,
                   const std::vector<std::string>& buttons) {
  const int screen_cols = console.MaxCol() + 1;
  // Leaves room for the frame and margins, but never goes below 10 columns.
  const int max_text = std::max(screen_cols - 6, 10);
  AlertLayout layout;
  layout.lines = MessageLines(message, max_text);
  // Starts at -1 because each button adds its text, two blanks and one gap, and the last gap is
  // not needed. For "Yes" and "No": -1 + 6 + 5 = 10, which is " Yes " + blank + " No ".
  int buttons_width = -1;  // " Yes " cells with one blank between buttons
  for (const std::string& button : buttons) buttons_width += Columns(button) + 3;
  int text_width = buttons_width;
  for (const std::string& line : layout.lines) text_width = std::max(text_width, Columns(line));
  // Width 4 more than the text holds the frame and one blank column on each side.
  text_width = std::min(text_width, screen_cols - 4);
  const int width = text_width + 4;
  // Rows are the top frame, the message lines, one blank row, the button row and the bottom frame.
  const int height = static_cast<int>(layout.lines.size()) + 4;
  layout.top = std::max((console.MaxRow() + 1 - height) / 2, 0);
  layout.left = std::max((screen_cols - width) / 2, 0);
  layout.bottom = layout.top + height - 1;
  layout.right = layout.left + width - 1;
  // Centres the button row within the text area.
  int col = layout.left + 2 + std::max((text_width - buttons_width) / 2, 0);
  for (const std::string& button : buttons) {
    layout.button_cols.push_back(col);
    col += Columns(button) + 3;
  }
  return layout;
}

void Draw(Console& console, const AlertLayout& layout, const std::vector<std::string>& buttons, int selected,
          const ColourSetting& colours) {
  const std::string standard = ColourPairText(colours.standard());
  const std::string enhanced = ColourPairText(colours.enhanced());
  console.DispBegin();
  // Clear fills with the current colour, so the box colour is set only for the clear.
  const std::string previous = console.SetColour(standard);
  console.Clear(layout.top, layout.left, layout.bottom, layout.right);
  console.SetColour(previous);
  console.Box(layout.top, layout.left, layout.bottom, layout.right, Console::kSingleFrame, standard);
  // Equals the text_width computed in LayOut, taken back from the box edges.
  const int text_width = layout.right - layout.left - 3;
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    const int spare = std::max(text_width - Columns(layout.lines[i]), 0);
    console.Write(layout.top + 1 + static_cast<int>(i), layout.left + 2 + spare / 2, layout.lines[i],
                  standard);
  }
  for (size_t i = 0; i < buttons.size(); ++i) {
    const bool chosen = static_cast<int>(i) + 1 == selected;
    console.Write(layout.bottom - 1, layout.button_cols[i], " " + buttons[i] + " ",
                  chosen ? enhanced : standard);
  }
  console.DispEnd();
}

// The button a typed character chooses by its first letter, or 0.
int ButtonByLetter(const std::vector<std::string>& buttons, char32_t typed) {
  // The first button whose initial matches wins, ignoring case.
  for (size_t i = 0; i < buttons.size(); ++i) {
    std::u32string glyphs = Utf8ToGlyphs(buttons[i]);
    if (!glyphs.empty() && UpperGlyph(glyphs[0]) == UpperGlyph(typed)) return static_cast<int>(i) + 1;
  }
  return 0;
}

}  // namespace

int Alert(Console& console, std::string_view message, const std::vector<std::string>& buttons_given,
          int default_button, std::string_view colour_setting) {
  // No buttons given means a single "Ok".
  const std::vector<std::string> buttons =
      buttons_given.empty() ? std::vector<std::string>{"Ok"} : buttons_given;
  const int count = static_cast<int>(buttons.size());
  const ColourSetting colours = ParseColourSetting(colour_setting, console.colour());
  const AlertLayout layout = LayOut(console, message, buttons);
  const ScreenImage saved = console.Save(layout.top, layout.left, layout.bottom, layout.right);
  const int saved_row = console.row(), saved_col = console.col();
  const int saved_shape = console.SetCursor(0);

  // A default out of range picks the first or last button.
  int selected = std::clamp(default_button, 1, count);
  int chosen = -1;
  // The lambda captures selected by reference, so a repaint shows the current selection.
  const RepaintLayer layer(console, [&] { Draw(console, layout, buttons, selected, colours); });
  while (chosen < 0) {
    Draw(console, layout, buttons, selected, colours);
    const Event event = console.WaitEvent();
    switch (event.code) {
      case event_code::kEsc:
        chosen = 0;
        break;
      case event_code::kEnter:
        chosen = selected;
        break;
      case event_code::kLeft:
        // Left and Right wrap around the ends of the row.
        selected = selected > 1 ? selected - 1 : count;
        break;
      case event_code::kRight:
        selected = selected < count ? selected + 1 : 1;
        break;
      case event_code::kMouseLeftDown:
        if (event.row != layout.bottom - 1) break;
        for (int i = 0; i < count; ++i) {
          const int first = layout.button_cols[i];
          // The clickable span is the button text plus its two blanks; clicks between buttons
          // choose nothing.
          if (event.col >= first && event.col < first + Columns(buttons[i]) + 2) chosen = i + 1;
        }
        break;
      default: {
        // Mouse codes other than a left press change nothing.
        if (event.code >= event_code::kMouseFirst) break;  // motion, resize
        const Key& key = console.last_typed_key();
        if (key.name == KeyName::kTab) {
          selected =
              key.shift ? (selected > 1 ? selected - 1 : count) : (selected < count ? selected + 1 : 1);
        } else if (key.name == KeyName::kChar && !key.ctrl && !key.alt) {
          if (int by_letter = ButtonByLetter(buttons, key.ch)) chosen = by_letter;
        }
        break;
      }
    }
  }

  // Restoring inside DispBegin/DispEnd shows the old screen in one update.
  console.DispBegin();
  console.Restore(saved);
  console.SetPos(saved_row, saved_col);
  console.SetCursor(saved_shape);
  console.DispEnd();
  return chosen;
}

}  // namespace quillon
