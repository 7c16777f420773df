#include "platform/console/edit_buffer.h"

#include <algorithm>
#include <cstdlib>

namespace quillon {
namespace {

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
// Letters of the scripts the code pages hold; everything above Latin-1's
// symbols counts as a letter, which is what a terminal user types there.
bool IsLetter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

}  // namespace

EditBuffer::EditBuffer(const Value& value, const Picture& picture, const EditSettings& settings)
    : original_(value),
      picture_(picture),
      settings_(settings),
      utf8_(settings.code_page.is_utf8() && value.is_text()) {
  Load(value);
}

bool EditBuffer::Editable() const { return !text_.empty() && FirstPlace().has_value(); }

size_t EditBuffer::ShownWidth() const {
  size_t width = Columns(0, text_.size());
  if (picture_.scroll_width > 0) width = std::min(width, static_cast<size_t>(picture_.scroll_width));
  return width;
}

size_t EditBuffer::CoveredWidth() const {
  if (picture_.scroll_width > 0) return std::min(text_.size(), static_cast<size_t>(picture_.scroll_width));
  return text_.size();
}

size_t EditBuffer::Columns(size_t from, size_t to) const {
  size_t columns = 0;
  for (size_t i = from; i < to && i < text_.size(); ++i) columns += IsCharStart(i) ? 1 : 0;
  return columns;
}

size_t EditBuffer::Advance(size_t from, size_t columns) const {
  size_t i = from;
  while (i < text_.size() && columns > 0) {
    i = CharEnd(i);
    --columns;
  }
  return i;
}

size_t EditBuffer::Retreat(size_t from, size_t columns) const {
  size_t i = std::min(from, text_.size());
  while (i > 0 && columns > 0) {
    --i;
    while (i > 0 && !IsCharStart(i)) --i;
    --columns;
  }
  return i;
}

void EditBuffer::Home() {
  if (auto first = FirstPlace()) pos_ = *first;
}

void EditBuffer::End() {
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

void EditBuffer::Left() {
  if (pos_ > 0) {
    if (auto place = PrevPlace(pos_ - 1)) pos_ = *place;
  }
}

void EditBuffer::Right() {
  if (auto place = NextPlace(pos_ + 1)) pos_ = *place;
}

TypeOutcome EditBuffer::Type(char32_t typed, bool insert) {
  if (!Editable()) return TypeOutcome::kRefused;
  if (original_.type == ValueType::kNumeric && typed == '.' && JumpToDecimals()) return TypeOutcome::kTyped;
  std::string bytes;
  const TypeOutcome accepted = Accept(places_[pos_], typed, bytes);
  if (accepted != TypeOutcome::kTyped) return accepted;
  // A text template keeps one byte per place.
  if (!FreeLayout() && bytes.size() != 1) return TypeOutcome::kRefused;
  if (original_.type == ValueType::kNumeric && !changed_ && pos_ == FirstPlace()) BlankFrom(0);
  const size_t replaced = insert && FreeLayout() ? 0 : CharEnd(pos_) - pos_;
  if (!Fits(pos_, replaced, bytes.size())) return TypeOutcome::kRefused;
  Splice(pos_, replaced, bytes);
  changed_ = true;
  Right();
  return TypeOutcome::kTyped;
}

void EditBuffer::Backspace() {
  if (pos_ == 0) return;
  std::optional<size_t> before = PrevPlace(pos_ - 1);
  if (!before) return;
  pos_ = *before;
  Delete();
}

void EditBuffer::Delete() {
  if (!Editable()) return;
  // Free text closes up; a template keeps its places, the character
  // becoming a blank.
  Splice(pos_, CharEnd(pos_) - pos_, FreeLayout() ? "" : " ");
  changed_ = true;
}

void EditBuffer::DeleteToEnd() {
  if (!Editable()) return;
  BlankFrom(pos_);
  changed_ = true;
}

std::optional<Value> EditBuffer::Result() const {
  switch (original_.type) {
    case ValueType::kCharacter:
      return Value::Character(text_);
    case ValueType::kMemo:
      return Value::Memo(text_);
    case ValueType::kNumeric:
      return NumberResult();
    case ValueType::kDate:
      return DateResult();
    case ValueType::kLogical:
      return Value::Logical(text_ == "Y" || text_ == "T");
    case ValueType::kUndefined:
      break;
  }
  return original_;
}

void EditBuffer::Load(const Value& value) {
  switch (value.type) {
    case ValueType::kCharacter:
    case ValueType::kMemo:
      LoadText(value);
      break;
    case ValueType::kNumeric:
      LoadNumber(value);
      break;
    case ValueType::kDate:
      LoadDate(value);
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

void EditBuffer::LoadText(const Value& value) {
  // The whole text is edited; "@S" only narrows what the entry shows.
  Picture shape = picture_;
  shape.scroll_width = 0;
  PictureContext context;
  context.date_format = settings_.date_format;
  context.code_page = settings_.code_page;
  text_ = FormatValue(value, shape, context);
  if (picture_.has_template()) {
    for (char t : picture_.template_text) places_.push_back(TextPlace(t));
    places_.resize(text_.size(), Place::kLiteral);
  } else {
    places_.assign(text_.size(), picture_.upper ? Place::kUpper : Place::kAny);
  }
}

void EditBuffer::LoadNumber(const Value& value) {
  if (HasNumberTemplate()) {
    text_ = FormatNumberTemplate(value, picture_.template_text);
    for (char t : picture_.template_text) {
      places_.push_back(t == '9' || t == '#' ? Place::kNumber : Place::kLiteral);
    }
    places_.resize(text_.size(), Place::kLiteral);
  } else {
    text_ = NumberText(value);
    places_.assign(text_.size(), Place::kNumber);
  }
}

void EditBuffer::LoadDate(const Value& value) {
  text_ = value.date.Format(settings_.date_format);
  for (char f : settings_.date_format) {
    char lower = static_cast<char>(f | 0x20);
    places_.push_back(lower == 'd' || lower == 'm' || lower == 'y' ? Place::kDateDigit : Place::kLiteral);
  }
  places_.resize(text_.size(), Place::kLiteral);
}

EditBuffer::Place EditBuffer::TextPlace(char template_char) {
  switch (template_char) {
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
      return Picture::IsPlace(template_char) ? Place::kAny : Place::kLiteral;
  }
}

bool EditBuffer::FreeLayout() const {
  return std::none_of(places_.begin(), places_.end(), [](Place p) { return p == Place::kLiteral; });
}

// A UTF-8 character's continuation bytes are never a cursor position, so
// that no edit splits a sequence.
bool EditBuffer::IsCharStart(size_t i) const {
  return !utf8_ || (static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80;
}

size_t EditBuffer::CharEnd(size_t i) const {
  ++i;
  while (i < text_.size() && !IsCharStart(i)) ++i;
  return i;
}

// Whether `length` bytes can take the place of the `replaced` bytes at `at`
// with the text keeping its length: a longer piece takes blanks from the
// end, never a character.
bool EditBuffer::Fits(size_t at, size_t replaced, size_t length) const {
  if (length <= replaced) return true;
  const size_t grow = length - replaced;
  const size_t size = text_.size();
  return at + replaced + grow <= size && text_.find_first_not_of(' ', size - grow) == std::string::npos;
}

// Puts `bytes` in place of the `replaced` bytes at `at`, the text keeping
// its length: blanks are added at the end, or taken from it (see Fits).
void EditBuffer::Splice(size_t at, size_t replaced, std::string_view bytes) {
  const size_t size = text_.size();
  text_.replace(at, replaced, bytes);
  text_.resize(size, ' ');
}

std::optional<size_t> EditBuffer::NextPlace(size_t from) const {
  for (size_t i = from; i < places_.size(); ++i) {
    if (places_[i] != Place::kLiteral && IsCharStart(i)) return i;
  }
  return std::nullopt;
}

std::optional<size_t> EditBuffer::PrevPlace(size_t from) const {
  for (size_t i = std::min(from + 1, places_.size()); i-- > 0;) {
    if (places_[i] != Place::kLiteral && IsCharStart(i)) return i;
  }
  return std::nullopt;
}

void EditBuffer::BlankFrom(size_t from) {
  for (size_t i = from; i < text_.size(); ++i) {
    if (places_[i] != Place::kLiteral) text_[i] = ' ';
  }
}

// A number shown through a template of its own rather than at its width.
bool EditBuffer::HasNumberTemplate() const { return picture_.has_template() && !picture_.plain_number; }

bool EditBuffer::DecimalsAllowed() const {
  if (HasNumberTemplate()) return false;  // the template's "." is fixed
  return original_.decimals > 0;
}

// "." in a number with a template point moves to the first decimal place.
bool EditBuffer::JumpToDecimals() {
  if (!HasNumberTemplate()) return false;
  size_t point = picture_.template_text.find('.');
  if (point == std::string::npos) return false;
  if (auto place = NextPlace(point + 1)) pos_ = *place;
  return true;
}

// The bytes a place stores for a typed character, or why it refuses it.
TypeOutcome EditBuffer::Accept(Place place, char32_t typed, std::string& bytes) const {
  auto one = [&bytes](char byte) {
    bytes.assign(1, byte);
    return TypeOutcome::kTyped;
  };
  switch (place) {
    case Place::kLiteral:
      return TypeOutcome::kRefused;
    case Place::kNumber:
      if (IsDigit(typed) || typed == ' ' || typed == '-' || (typed == '.' && DecimalsAllowed())) {
        return one(static_cast<char>(typed));
      }
      return TypeOutcome::kRefused;
    case Place::kDateDigit:
    case Place::kDigitChar:
      if (IsDigit(typed)) return one(static_cast<char>(typed));
      return TypeOutcome::kRefused;
    case Place::kLogical:
      switch (UpperGlyph(typed)) {
        case 'Y':
        case 'T':
          return one(yes_no_ ? 'Y' : 'T');
        case 'N':
        case 'F':
          return one(yes_no_ ? 'N' : 'F');
        default:
          return TypeOutcome::kRefused;
      }
    case Place::kAlpha:
      if (!IsLetter(typed)) return TypeOutcome::kRefused;
      break;
    case Place::kAlnum:
      if (!IsLetter(typed) && !IsDigit(typed)) return TypeOutcome::kRefused;
      break;
    case Place::kAny:
    case Place::kUpper:
      break;
  }
  if (typed < 0x20) return TypeOutcome::kRefused;
  // The upper case where the page holds it, else the letter as typed.
  const char32_t glyph = (place == Place::kUpper || picture_.upper) ? UpperGlyph(typed) : typed;
  std::optional<std::string> encoded = EncodeGlyph(glyph, settings_.code_page);
  if (!encoded && glyph != typed) encoded = EncodeGlyph(typed, settings_.code_page);
  if (!encoded) return TypeOutcome::kNotInCodePage;
  bytes = std::move(*encoded);
  return TypeOutcome::kTyped;
}

std::optional<Value> EditBuffer::NumberResult() const {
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
  // Kept as the typed digits: a double would change the 16th and later.
  std::optional<Decimal> number = Decimal::Parse(digits);
  if (!number) return std::nullopt;  // more digits than any field holds
  Value result = Value::Numeric(*number, original_.width, original_.decimals);
  std::string shown =
      HasNumberTemplate() ? FormatNumberTemplate(result, picture_.template_text) : NumberText(result);
  if (shown.find('*') != std::string::npos) return std::nullopt;  // does not fit
  return result;
}

std::optional<Value> EditBuffer::DateResult() const {
  if (text_.find_first_not_of(" -./") == std::string::npos) return Value::OfDate(Date());
  std::optional<Date> date = Date::Parse(text_, settings_.date_format, settings_.epoch);
  if (!date) return std::nullopt;
  return Value::OfDate(*date);
}

}  // namespace quillon
