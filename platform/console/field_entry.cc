#include "platform/console/field_entry.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/base/code_page.h"
#include "platform/base/picture.h"
#include "platform/console/alert.h"
#include "platform/console/edit_buffer.h"
#include "platform/console/repaint_layer.h"

namespace quillon {
namespace {

// The settings in force on the console, as an edit buffer reads them.
EditSettings EditSettingsOf(const Console& console) {
  EditSettings settings;
  settings.code_page = console.text_code_page();
  settings.date_format = console.settings().date_format;
  settings.epoch = console.settings().epoch;
  return settings;
}

// The screen columns an entry may draw in: up to its right limit, never
// past the screen's edge.
size_t RoomOf(const Console& console, const FieldEntry& entry) {
  const int right = entry.right < 0 ? console.MaxCol() : std::min(entry.right, console.MaxCol());
  return static_cast<size_t>(std::max(right + 1 - entry.col, 0));
}

// Shows an entry's buffer: the columns that fit from `offset`, blanks over
// the rest of the entry's place.
void ShowBuffer(Console& console, const FieldEntry& entry, const EditBuffer& buffer, size_t offset,
                Colour colour) {
  const size_t room = RoomOf(console, entry);
  const size_t width = std::min(buffer.ShownWidth(), room);
  std::string_view piece =
      std::string_view(buffer.text()).substr(offset, buffer.Advance(offset, width) - offset);
  std::string utf8 =
      buffer.is_text() ? DecodeToUtf8(piece, console.text_code_page()) : DecodeToUtf8(piece, CodePage{437});
  const size_t covered = std::min(buffer.CoveredWidth(), room);
  const size_t shown = buffer.Columns(offset, offset + piece.size());
  if (shown < covered) utf8.append(covered - shown, ' ');
  console.Write(entry.row, entry.col, utf8, ColourPairText(colour));
}

// Why a character the entry's place would take was not typed: the page
// has no bytes for it (or, in UTF-8, it would not take one screen column).
std::string NotTypedText(char32_t typed, CodePage page) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(typed));
  if (page.is_utf8()) return std::string(code) + " cannot be typed: it does not take one screen column";
  std::string named;  // the character itself where a cell can show it
  if (PrintableGlyph(typed) == typed) {
    AppendUtf8(named, typed);
    named += " (" + std::string(code) + ")";
  } else {
    named = code;
  }
  return named + " is not in code page " + CodePageName(page);
}

struct EntryColours {
  Colour idle;
  Colour active;
};

EntryColours ColoursOf(const Console& console, const FieldEntry& entry) {
  if (entry.colour_text.empty()) return {console.colour().enhanced(), console.colour().enhanced()};
  ColourSetting colours = ParseColourSetting(entry.colour_text, console.colour());
  return {colours.pairs[0], colours.pairs[1]};
}

// A notice of the scoreboard on the top row ("Ins", "Invalid date"), shown
// only when the scoreboard setting is on; the cells under it come back when
// it goes.
class ScoreboardNotice {
 public:
  explicit ScoreboardNotice(Console& console) : console_(console) {}
  void Show(std::string_view text) {
    if (!console_.settings().scoreboard) return;
    Hide();
    int col = std::max(console_.MaxCol() - 19, 0);
    saved_ = console_.Save(0, col, 0, std::min(col + 11, console_.MaxCol()));
    console_.Write(0, col, text);
  }
  void Hide() {
    if (!saved_) return;
    console_.Restore(*saved_);
    saved_.reset();
  }

 private:
  Console& console_;
  std::optional<ScreenImage> saved_;
};

enum class Leave { kEsc, kNext, kPrevious, kEndForm, kEnterNext };

// The keys that edit within an entry, and what they do to its buffer.
constexpr std::pair<Key, void (EditBuffer::*)()> kEditKeys[] = {
    {Key{KeyName::kLeft}, &EditBuffer::Left},
    {Key{KeyName::kRight}, &EditBuffer::Right},
    {Key{KeyName::kHome}, &EditBuffer::Home},
    {Key{KeyName::kEnd}, &EditBuffer::End},
    {Key{KeyName::kBackspace}, &EditBuffer::Backspace},
    {Key{KeyName::kDelete}, &EditBuffer::Delete},
    {Key{KeyName::kChar, 'y', true}, &EditBuffer::DeleteToEnd},
};

// How a key read by an entry leaves it; nothing for a key that stays in it.
std::optional<Leave> LeavingBy(const Key& key) {
  if (key.ctrl || key.shift) return std::nullopt;
  switch (key.name) {
    case KeyName::kEsc:
      return Leave::kEsc;
    case KeyName::kEnter:
      return Leave::kEnterNext;
    case KeyName::kDown:
    case KeyName::kTab:
      return Leave::kNext;
    case KeyName::kUp:
      return Leave::kPrevious;
    case KeyName::kPgUp:
    case KeyName::kPgDn:
      return Leave::kEndForm;
    default:
      return std::nullopt;
  }
}

// The keys that, Alt-modified, are an Esc that arrived together with them:
// those that leave an entry, and the arrows within it.
bool IsEscPair(const Key& key) {
  return (LeavingBy(key) && !key.Is(KeyName::kEsc)) || key.Is(KeyName::kLeft) || key.Is(KeyName::kRight);
}

// Applies an editing key; false when `key` is not one.
bool ApplyEditKey(EditBuffer& buffer, const Key& key) {
  for (const auto& [edit_key, edit] : kEditKeys) {
    if (edit_key == key) {
      (buffer.*edit)();
      return true;
    }
  }
  return false;
}

// The state shared by the entries of one form.
struct FormState {
  explicit FormState(Console& console) : insert_notice(console), error_notice(console) {}
  bool insert = false;
  bool updated = false;
  ScoreboardNotice insert_notice;
  ScoreboardNotice error_notice;
};

// Edits one entry until a key leaves it.
Leave EditEntry(Console& console, FieldEntry& entry, FormState& form) {
  const Picture picture = ParsePicture(entry.picture);
  const EntryColours colours = ColoursOf(console, entry);
  EditBuffer buffer(entry.block(std::nullopt), picture, EditSettingsOf(console));
  size_t offset = 0;

  auto redraw = [&] {
    size_t width = std::max<size_t>(std::min(buffer.ShownWidth(), RoomOf(console, entry)), 1);
    // The window moves only as far as the cursor needs, in one step: the
    // cursor at its last column when it went past the right side.
    if (buffer.pos() < offset) offset = buffer.pos();
    if (buffer.Columns(offset, buffer.pos()) >= width) offset = buffer.Retreat(buffer.pos(), width - 1);
    console.DispBegin();
    ShowBuffer(console, entry, buffer, offset, colours.active);
    console.SetPos(entry.row, entry.col + static_cast<int>(buffer.Columns(offset, buffer.pos())));
    console.DispEnd();
  };

  const RepaintLayer layer(console, redraw);
  for (;;) {
    redraw();
    // The key as the key wait reads it (Ctrl+E is Up); the Alt it came with apart.
    const Key key = console.WaitKey();
    form.error_notice.Hide();
    if (const std::function<void()>* bound = console.KeyAction(key)) {
      std::function<void()> action = *bound;  // the action may rebind keys
      action();
      continue;
    }
    // An Esc typed just before Enter, an arrow, Tab, PgUp or PgDn reaches us
    // with that key as one Alt-modified key (typeahead, a link that batches
    // keys): it cancels, and no Alt-modified key ever ends an entry with a
    // write or edits it.
    const bool alt = console.last_typed_key().alt;
    if (alt && IsEscPair(key)) {
      entry.Display(console);
      return Leave::kEsc;
    }
    if (alt && !key.Is(KeyName::kEsc)) continue;
    const std::optional<Leave> leaving = LeavingBy(key);
    if (leaving == Leave::kEsc) {
      entry.Display(console);
      return Leave::kEsc;
    }
    if (!leaving) {
      if (key.Is(KeyName::kInsert)) {
        form.insert = !form.insert;
        console.SetCursor(form.insert ? 2 : 1);
        if (form.insert) {
          form.insert_notice.Show("Ins");
        } else {
          form.insert_notice.Hide();
        }
      } else if (!ApplyEditKey(buffer, key) && key.name == KeyName::kChar && !key.ctrl) {
        if (buffer.Type(key.ch, form.insert) == TypeOutcome::kNotInCodePage) {
          Alert(console, NotTypedText(key.ch, buffer.code_page()));
        }
      }
      continue;
    }
    const Leave leave = *leaving;
    std::optional<Value> result = buffer.Result();
    if (!result) {
      if (entry.block(std::nullopt).type == ValueType::kDate) form.error_notice.Show("Invalid date");
      continue;
    }
    if (entry.valid && !entry.valid(*result, buffer.changed())) continue;
    if (buffer.changed()) {
      entry.block(*result);
      form.updated = true;
    }
    entry.Display(console);
    return leave;
  }
}

}  // namespace

FieldEntry::FieldEntry(int at_row, int at_col, GetSetBlock get_set, std::string entry_name,
                       std::string entry_picture, std::string colour_setting)
    : row(at_row),
      col(at_col),
      block(std::move(get_set)),
      name(std::move(entry_name)),
      picture(std::move(entry_picture)),
      colour_text(std::move(colour_setting)) {}

void FieldEntry::Display(Console& console) const {
  EditBuffer buffer(block(std::nullopt), ParsePicture(picture), EditSettingsOf(console));
  const int cursor_row = console.row(), cursor_col = console.col();
  ShowBuffer(console, *this, buffer, 0, ColoursOf(console, *this).idle);
  console.SetPos(cursor_row, cursor_col);
}

bool RunEntryForm(Console& console, std::vector<FieldEntry>& entries, const ReadOptions& options) {
  if (entries.empty()) return false;
  const bool mouse_was_on = console.mouse();
  const int caller_shape = console.cursor_shape();
  console.SetMouse(false);
  FormState form(console);
  if (caller_shape == 0) console.SetCursor(1);

  auto display_all = [&console, &entries] {
    console.DispBegin();
    for (const FieldEntry& entry : entries) entry.Display(console);
    console.DispEnd();
  };
  display_all();
  const RepaintLayer layer(console, display_all);

  const int count = static_cast<int>(entries.size());
  // The entry the cursor reaches going from `from` in `step`, skipping those
  // whose `when` says no; -1 past either end.
  auto reach = [&](int from, int step) {
    for (int i = from; i >= 0 && i < count; i += step) {
      if (!entries[i].when || entries[i].when()) return i;
    }
    return -1;
  };

  int current = reach(0, 1);
  while (current >= 0) {
    Leave leave = EditEntry(console, entries[current], form);
    int next = -1;
    switch (leave) {
      case Leave::kEsc:
      case Leave::kEndForm:
        break;
      case Leave::kEnterNext:
        next = reach(current + 1, 1);
        break;
      case Leave::kNext:
        next = reach(current + 1, 1);
        if (next < 0 && !options.exit_at_edges) next = current;
        break;
      case Leave::kPrevious:
        next = reach(current - 1, -1);
        if (next < 0 && !options.exit_at_edges) next = current;
        break;
    }
    current = next;
  }

  form.insert_notice.Hide();
  form.error_notice.Hide();
  console.SetCursor(caller_shape);
  console.SetMouse(mouse_was_on);
  return form.updated;
}

}  // namespace quillon
