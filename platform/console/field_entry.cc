#include "platform/console/field_entry.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/base/code_page.h"
#include "platform/base/picture.h"

namespace quillon {
namespace {

// What one place of the edit buffer accepts.
enum class Place : char {
  kLiteral,  // a character of the template that the cursor passes over
  kAny,
  kUpper,  // any character, in upper case
  kAlpha,
  kAlnum,
  kDigitChar,  // a digit in a text ("9" in a text template)
  kNumber,     // a digit, a blank, the sign, or the decimal point where allowed
  kDateDigit,
  kLogical,  // T/F or Y/N
};

// The date format in force, as the console's own value display uses it.
std::string DateFormatOf(const Console& console) { return console.settings().date_format; }

PictureContext ContextOf(const Console& console) {
  PictureContext context;
  context.date_format = DateFormatOf(console);
  context.code_page = console.text_code_page();
  return context;
}

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
// Letters of the scripts the code pages hold; everything above Latin-1's
// symbols counts as a letter, which is what a terminal user types there.
bool IsLetter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

// The value of an entry being edited, as the bytes shown, with what each
// place accepts and the cursor.
class EditBuffer {
 public:
  EditBuffer(const Value& value, const Picture& picture, const Console& console)
      : original_(value),
        picture_(picture),
        page_(console.text_code_page()),
        date_format_(DateFormatOf(console)),
        epoch_(console.settings().epoch),
        utf8_(page_.is_utf8() && value.is_text()) {
    Load(value, ContextOf(console));
  }

  const std::string& text() const { return text_; }
  size_t pos() const { return pos_; }
  bool changed() const { return changed_; }
  bool editable() const { return !text_.empty() && FirstPlace().has_value(); }
  bool is_text() const { return original_.is_text(); }
  // Columns shown: "@S<n>" narrower than the value, else the whole value.
  size_t shown_width() const {
    size_t width = Columns(0, text_.size());
    if (picture_.scroll_width > 0) width = std::min(width, static_cast<size_t>(picture_.scroll_width));
    return width;
  }
  // Screen columns of the bytes from..to: one per character.
  size_t Columns(size_t from, size_t to) const {
    size_t columns = 0;
    for (size_t i = from; i < to && i < text_.size(); ++i) columns += IsCharStart(i) ? 1 : 0;
    return columns;
  }
  // The byte `columns` characters after `from`.
  size_t Advance(size_t from, size_t columns) const {
    size_t i = from;
    while (i < text_.size() && columns > 0) {
      i = CharEnd(i);
      --columns;
    }
    return i;
  }

  void Home() {
    if (auto first = FirstPlace()) pos_ = *first;
  }
  void End() {
    size_t end = 0;
    for (size_t i = 0; i < text_.size(); ++i) {
      if (places_[i] != Place::kLiteral && text_[i] != ' ') end = i + 1;
    }
    if (auto place = NextPlace(end)) {
      pos_ = *place;
    } else if (auto last = PrevPlace(text_.size())) {
      pos_ = *last;
    }
  }
  void Left() {
    if (pos_ > 0) {
      if (auto place = PrevPlace(pos_ - 1)) pos_ = *place;
    }
  }
  void Right() {
    if (auto place = NextPlace(pos_ + 1)) pos_ = *place;
  }

  // Types a character at the cursor; false when the place refuses it.
  bool Type(char32_t typed, bool insert) {
    if (!editable()) return false;
    if (original_.type == ValueType::kNumeric && typed == '.' && JumpToDecimals()) return true;
    std::optional<char> byte = Accept(places_[pos_], typed);
    if (!byte) return false;
    if (original_.type == ValueType::kNumeric && !changed_ && pos_ == FirstPlace()) BlankFrom(0);
    if (insert && free_layout()) {
      if (text_.back() != ' ') return false;  // the last character would be lost
      text_.pop_back();
      text_.insert(text_.begin() + static_cast<long>(pos_), *byte);
    } else {
      EraseChar(pos_);
      text_[pos_] = *byte;
    }
    changed_ = true;
    Right();
    return true;
  }
  void Backspace() {
    if (pos_ == 0) return;
    std::optional<size_t> before = PrevPlace(pos_ - 1);
    if (!before) return;
    pos_ = *before;
    Delete();
  }
  void Delete() {
    if (!editable()) return;
    if (free_layout()) {
      EraseChar(pos_);
      text_.erase(text_.begin() + static_cast<long>(pos_));
      text_.push_back(' ');
    } else {
      text_[pos_] = ' ';
    }
    changed_ = true;
  }
  void DeleteToEnd() {
    if (!editable()) return;
    BlankFrom(pos_);
    changed_ = true;
  }

  // The value the buffer stands for; nothing when it is not a valid value of
  // its type (a number that does not parse or fit, an impossible date).
  std::optional<Value> Result() const {
    switch (original_.type) {
      case ValueType::kCharacter:
        return Value::Character(text_);
      case ValueType::kMemo:
        return Value::Memo(text_);
      case ValueType::kNumeric:
        return NumberResult();
      case ValueType::kDate: {
        if (text_.find_first_not_of(" -./") == std::string::npos) return Value::OfDate(Date());
        std::optional<Date> date = Date::Parse(text_, date_format_, epoch_);
        if (!date) return std::nullopt;
        return Value::OfDate(*date);
      }
      case ValueType::kLogical:
        return Value::Logical(text_ == "Y" || text_ == "T");
      case ValueType::kUndefined:
        break;
    }
    return original_;
  }

 private:
  void Load(const Value& value, const PictureContext& context) {
    switch (value.type) {
      case ValueType::kCharacter:
      case ValueType::kMemo: {
        Picture shape = picture_;
        shape.scroll_width = 0;
        text_ = FormatValue(value, shape, context);
        if (picture_.has_template()) {
          for (char t : picture_.template_text) places_.push_back(TextPlace(t));
          places_.resize(text_.size(), Place::kLiteral);
        } else {
          places_.assign(text_.size(), picture_.upper ? Place::kUpper : Place::kAny);
        }
        break;
      }
      case ValueType::kNumeric:
        if (picture_.has_template() && !picture_.plain_number) {
          text_ = FormatNumberTemplate(value.number, picture_.template_text);
          for (char t : picture_.template_text) {
            places_.push_back(t == '9' || t == '#' ? Place::kNumber : Place::kLiteral);
          }
          places_.resize(text_.size(), Place::kLiteral);
        } else {
          text_ = NumberText(value);
          places_.assign(text_.size(), Place::kNumber);
        }
        break;
      case ValueType::kDate:
        text_ = value.date.Format(date_format_);
        for (char f : date_format_) {
          char lower = static_cast<char>(f | 0x20);
          places_.push_back(lower == 'd' || lower == 'm' || lower == 'y' ? Place::kDateDigit
                                                                         : Place::kLiteral);
        }
        places_.resize(text_.size(), Place::kLiteral);
        break;
      case ValueType::kLogical:
        yes_no_ = picture_.template_text.find_first_of("Yy") != std::string::npos;
        text_ = value.logical ? (yes_no_ ? "Y" : "T") : (yes_no_ ? "N" : "F");
        places_.assign(1, Place::kLogical);
        break;
      case ValueType::kUndefined:
        break;
    }
    Home();
  }

  static Place TextPlace(char t) {
    switch (t) {
      case '!':
        return Place::kUpper;
      case 'A':
      case 'a':
        return Place::kAlpha;
      case 'N':
      case 'n':
        return Place::kAlnum;
      case '9':
      case '#':
        return Place::kDigitChar;
      default:
        return Picture::IsPlace(t) ? Place::kAny : Place::kLiteral;
    }
  }

  // Text without template literals: insertion and deletion shift the rest.
  bool free_layout() const {
    return std::none_of(places_.begin(), places_.end(), [](Place p) { return p == Place::kLiteral; });
  }

  // In a UTF-8 text a character takes several bytes: the cursor stands
  // only on their first, and edits take or give whole characters, so that
  // no sequence is ever split.
  bool IsCharStart(size_t i) const { return !utf8_ || (static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80; }
  size_t CharEnd(size_t i) const {
    ++i;
    while (i < text_.size() && !IsCharStart(i)) ++i;
    return i;
  }
  // Shrinks the character at `at` to one byte, the text keeping its length.
  void EraseChar(size_t at) {
    const size_t extra = CharEnd(at) - at - 1;
    if (extra == 0) return;
    text_.erase(at + 1, extra);
    text_.append(extra, ' ');
  }

  std::optional<size_t> NextPlace(size_t from) const {
    for (size_t i = from; i < places_.size(); ++i) {
      if (places_[i] != Place::kLiteral && IsCharStart(i)) return i;
    }
    return std::nullopt;
  }
  std::optional<size_t> PrevPlace(size_t from) const {
    for (size_t i = std::min(from + 1, places_.size()); i-- > 0;) {
      if (places_[i] != Place::kLiteral && IsCharStart(i)) return i;
    }
    return std::nullopt;
  }
  std::optional<size_t> FirstPlace() const { return NextPlace(0); }

  void BlankFrom(size_t from) {
    for (size_t i = from; i < text_.size(); ++i) {
      if (places_[i] != Place::kLiteral) text_[i] = ' ';
    }
  }

  bool decimals_allowed() const {
    if (picture_.has_template() && !picture_.plain_number) return false;  // the template's "." is fixed
    return original_.decimals > 0;
  }

  // "." in a number with a template point moves to the first decimal place.
  bool JumpToDecimals() {
    if (!picture_.has_template() || picture_.plain_number) return false;
    size_t point = picture_.template_text.find('.');
    if (point == std::string::npos) return false;
    if (auto place = NextPlace(point + 1)) pos_ = *place;
    return true;
  }

  // The byte a place stores for a typed character, or nothing.
  std::optional<char> Accept(Place place, char32_t typed) const {
    switch (place) {
      case Place::kLiteral:
        return std::nullopt;
      case Place::kNumber:
        if (IsDigit(typed) || typed == ' ' || typed == '-' || (typed == '.' && decimals_allowed())) {
          return static_cast<char>(typed);
        }
        return std::nullopt;
      case Place::kDateDigit:
      case Place::kDigitChar:
        if (IsDigit(typed)) return static_cast<char>(typed);
        return std::nullopt;
      case Place::kLogical:
        switch (UpperGlyph(typed)) {
          case 'Y':
          case 'T':
            return yes_no_ ? 'Y' : 'T';
          case 'N':
          case 'F':
            return yes_no_ ? 'N' : 'F';
          default:
            return std::nullopt;
        }
      case Place::kAlpha:
        if (!IsLetter(typed)) return std::nullopt;
        break;
      case Place::kAlnum:
        if (!IsLetter(typed) && !IsDigit(typed)) return std::nullopt;
        break;
      case Place::kAny:
      case Place::kUpper:
        break;
    }
    if (typed < 0x20) return std::nullopt;
    char32_t glyph = (place == Place::kUpper || picture_.upper) ? UpperGlyph(typed) : typed;
    std::optional<std::string> bytes = EncodeGlyph(glyph, page_);
    if (!bytes && glyph != typed) bytes = EncodeGlyph(typed, page_);
    // A place holds one byte; in a UTF-8 table only ASCII fits one.
    if (!bytes || bytes->size() != 1) return std::nullopt;
    return (*bytes)[0];
  }

  std::optional<Value> NumberResult() const {
    std::string digits;
    for (size_t i = 0; i < text_.size(); ++i) {
      char c = text_[i];
      if (places_[i] == Place::kLiteral) {
        if (c == '.') digits += c;  // the template's decimal point
        continue;
      }
      if (c != ' ') digits += c;
    }
    if (digits.empty()) digits = "0";
    // Sign, digits, at most one point, at least one digit.
    size_t at = digits[0] == '-' ? 1 : 0;
    bool seen_digit = false, seen_point = false;
    for (size_t i = at; i < digits.size(); ++i) {
      if (IsDigit(static_cast<unsigned char>(digits[i]))) {
        seen_digit = true;
      } else if (digits[i] == '.' && !seen_point) {
        seen_point = true;
      } else {
        return std::nullopt;
      }
    }
    if (!seen_digit) return std::nullopt;
    double number = std::strtod(digits.c_str(), nullptr);
    Value result = Value::Numeric(number, original_.width, original_.decimals);
    std::string shown = picture_.has_template() && !picture_.plain_number
                            ? FormatNumberTemplate(number, picture_.template_text)
                            : NumberText(result);
    if (shown.find('*') != std::string::npos) return std::nullopt;  // does not fit
    return result;
  }

  Value original_;
  Picture picture_;
  CodePage page_;
  std::string date_format_;
  int epoch_;
  bool utf8_;
  std::string text_;
  std::vector<Place> places_;
  size_t pos_ = 0;
  bool changed_ = false;
  bool yes_no_ = false;
};

// Shows an entry's buffer: `shown` columns from `offset`, clipped at the
// screen's right edge.
void ShowBuffer(Console& console, const FieldEntry& entry, const EditBuffer& buffer, size_t offset,
                Colour colour) {
  size_t room = static_cast<size_t>(std::max(console.MaxCol() + 1 - entry.col, 0));
  size_t width = std::min(buffer.shown_width(), room);
  std::string_view piece =
      std::string_view(buffer.text()).substr(offset, buffer.Advance(offset, width) - offset);
  std::string utf8 =
      buffer.is_text() ? DecodeToUtf8(piece, console.text_code_page()) : DecodeToUtf8(piece, CodePage{437});
  console.Write(entry.row, entry.col, utf8, ColourPairText(colour));
}

struct EntryColours {
  Colour idle;
  Colour active;
};

EntryColours ColoursOf(const Console& console, const FieldEntry& entry) {
  if (entry.colorSpec.empty()) return {console.colour().enhanced(), console.colour().enhanced()};
  ColourSpec colours = ParseColourSpec(entry.colorSpec, console.colour());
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
constexpr std::pair<int, void (EditBuffer::*)()> kEditKeys[] = {
    {key_code::kLeft, &EditBuffer::Left},           {key_code::kRight, &EditBuffer::Right},
    {key_code::kHome, &EditBuffer::Home},           {key_code::kEnd, &EditBuffer::End},
    {key_code::kBackspace, &EditBuffer::Backspace}, {key_code::kDelete, &EditBuffer::Delete},
    {key_code::kCtrlY, &EditBuffer::DeleteToEnd},
};

// Applies an editing key; false when `key` is not one.
bool ApplyEditKey(EditBuffer& buffer, int key) {
  for (const auto& [code, edit] : kEditKeys) {
    if (code == key) {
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
  EditBuffer buffer(entry.block(std::nullopt), picture, console);
  size_t offset = 0;

  auto redraw = [&] {
    size_t room = static_cast<size_t>(std::max(console.MaxCol() + 1 - entry.col, 1));
    size_t width = std::max<size_t>(std::min(buffer.shown_width(), room), 1);
    if (buffer.pos() < offset) offset = buffer.pos();
    while (buffer.Columns(offset, buffer.pos()) >= width) offset = buffer.Advance(offset, 1);
    console.DispBegin();
    ShowBuffer(console, entry, buffer, offset, colours.active);
    console.SetPos(entry.row, entry.col + static_cast<int>(buffer.Columns(offset, buffer.pos())));
    console.DispEnd();
  };

  for (;;) {
    redraw();
    const int key = console.WaitKey();
    form.error_notice.Hide();
    if (const std::function<void()>* bound = console.KeyAction(key)) {
      std::function<void()> action = *bound;  // the action may rebind keys
      action();
      continue;
    }
    Leave leave;
    switch (key) {
      case key_code::kEsc:
        entry.display(console);
        return Leave::kEsc;
      case key_code::kEnter:
        leave = Leave::kEnterNext;
        break;
      case key_code::kDown:
      case key_code::kTab:
        leave = Leave::kNext;
        break;
      case key_code::kUp:
        leave = Leave::kPrevious;
        break;
      case key_code::kPgUp:
      case key_code::kPgDn:
        leave = Leave::kEndForm;
        break;
      case key_code::kInsert:
        form.insert = !form.insert;
        console.SetCursor(form.insert ? 2 : 1);
        if (form.insert) {
          form.insert_notice.Show("Ins");
        } else {
          form.insert_notice.Hide();
        }
        continue;
      default: {
        if (ApplyEditKey(buffer, key)) continue;
        const Key& full = console.LastKeyFull();
        if (key >= 0x20 && !full.ctrl && !full.alt) buffer.Type(static_cast<char32_t>(key), form.insert);
        continue;
      }
    }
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
    entry.display(console);
    return leave;
  }
}

}  // namespace

FieldEntry::FieldEntry(int row, int col, GetSetBlock block, std::string name, std::string picture,
                       std::string colour_spec)
    : row(row),
      col(col),
      block(std::move(block)),
      name(std::move(name)),
      picture(std::move(picture)),
      colorSpec(std::move(colour_spec)) {}

void FieldEntry::display(Console& console) const {
  EditBuffer buffer(block(std::nullopt), ParsePicture(picture), console);
  const int cursor_row = console.Row(), cursor_col = console.Col();
  ShowBuffer(console, *this, buffer, 0, ColoursOf(console, *this).idle);
  console.SetPos(cursor_row, cursor_col);
}

bool ReadModal(Console& console, std::vector<FieldEntry>& entries, const ReadOptions& options) {
  if (entries.empty()) return false;
  const bool mouse_was_on = console.mouse();
  const int caller_shape = console.CursorShape();
  console.SetMouse(false);
  FormState form(console);
  if (caller_shape == 0) console.SetCursor(1);

  console.DispBegin();
  for (const FieldEntry& entry : entries) entry.display(console);
  console.DispEnd();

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
