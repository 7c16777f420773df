// EditBuffer: the text model of a value being edited in a field entry. It
// holds the value as the bytes the entry shows, what each place of them
// accepts (from the value's type and the picture's template), and the
// cursor; keys become calls (Type, Left, Delete, ...), and Result turns the
// bytes back into a value of the original type.
//
// The buffer has a fixed length, the length of the value as first shown:
// typing overwrites or, in insert mode, shifts the rest right only when the
// last place is blank; deleting shifts the rest left and pads with a blank.
// A text with template literals ("@R !!-99") never shifts: literals stay
// where they are and the cursor steps over them.
//
// Text values are bytes in the settings' code page. In a UTF-8 text a
// character may take several bytes: the cursor stands only on the first,
// and every edit takes or gives whole characters. The length stays that of
// the value in bytes: a typed character that takes more bytes than the one
// it replaces uses up blanks at the end, and is refused when there are not
// enough of them; so the text holds as many characters as fit and never a
// part of one. (A text template places one byte per place, so there only
// single-byte characters are typed.)
//
// Pure: no screen, no input; the field entry draws `text()` and feeds keys.
//
//   EditBuffer buffer(Value::Character("smith"), ParsePicture("@!"), {});
//   buffer.Type(U'j', /*insert=*/false);    // "Jmith", cursor on "m"
//   std::optional<Value> value = buffer.Result();
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/code_page.h"
#include "platform/base/picture.h"
#include "platform/base/value.h"

namespace quillon {

// The settings a buffer reads values in and types characters through.
struct EditSettings {
  CodePage code_page;                           // of text values
  std::string date_format{kDefaultDateFormat};  // how dates are shown and typed
  int epoch = kDefaultEpoch;                    // two-digit years typed are read from here
};

// What became of a typed character.
enum class TypeOutcome {
  kTyped,
  kRefused,        // the place does not take it, or there is no room for it
  kNotInCodePage,  // a text place would take it, but the code page has no bytes for it
};

class EditBuffer {
 public:
  EditBuffer(const Value& value, const Picture& picture, const EditSettings& settings);

  // The bytes shown: text bytes in the code page for text values, ASCII
  // for the others.
  const std::string& text() const { return text_; }
  // The cursor: a byte offset into text(), on a place that accepts input.
  size_t pos() const { return pos_; }
  // True once an edit changed the buffer (also when it wrote the same byte).
  bool changed() const { return changed_; }
  bool is_text() const { return original_.is_text(); }
  // The code page text is typed through.
  CodePage code_page() const { return settings_.code_page; }
  // False when there is no place to type into (an empty text).
  bool Editable() const;

  // Columns shown: "@S<n>" narrower than the value, else the whole value.
  size_t ShownWidth() const;
  // Columns the entry covers: as many as the value's bytes (the most
  // characters they hold), or the "@S" width when narrower. Wider than
  // ShownWidth() only in UTF-8, where characters of several bytes leave
  // columns to blank.
  size_t CoveredWidth() const;
  // Screen columns of the bytes from..to: one per character.
  size_t Columns(size_t from, size_t to) const;
  // The byte `columns` characters after `from` (at most the end).
  size_t Advance(size_t from, size_t columns) const;
  // The byte `columns` characters before `from` (at least 0).
  size_t Retreat(size_t from, size_t columns) const;

  // ---- Cursor moves (over the places; literals are skipped) -------------
  void Home();  // the first place
  void End();   // just after the last non-blank place, or the last place
  void Left();
  void Right();

  // ---- Edits ---------------------------------------------------------------
  // Types a character at the cursor, inserting or overwriting, and moves
  // right. Nothing changes when it is refused: the place does not take it,
  // the code page cannot hold it, or it would push a character other than a
  // blank out at the end. In a number, "." with a template point moves to
  // the first decimal place; a character typed at the first place before
  // any edit replaces the whole number.
  TypeOutcome Type(char32_t typed, bool insert);
  void Backspace();    // deletes the character before the cursor
  void Delete();       // deletes the character at the cursor
  void DeleteToEnd();  // blanks the places from the cursor on

  // The value the buffer stands for, of the original value's type (and
  // width and decimals for a number); nothing when it is not a valid value
  // of its type: a number that does not parse or does not fit, an
  // impossible date. Blank dates give the empty date.
  std::optional<Value> Result() const;

 private:
  // What one place of the buffer accepts.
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

  void Load(const Value& value);
  void LoadText(const Value& value);
  void LoadNumber(const Value& value);
  void LoadDate(const Value& value);
  static Place TextPlace(char template_char);
  // Text without template literals: insertion and deletion shift the rest.
  bool FreeLayout() const;
  bool IsCharStart(size_t i) const;
  size_t CharEnd(size_t i) const;
  bool Fits(size_t at, size_t replaced, size_t length) const;
  void Splice(size_t at, size_t replaced, std::string_view bytes);
  std::optional<size_t> NextPlace(size_t from) const;
  std::optional<size_t> PrevPlace(size_t from) const;
  std::optional<size_t> FirstPlace() const { return NextPlace(0); }
  void BlankFrom(size_t from);
  bool HasNumberTemplate() const;
  bool DecimalsAllowed() const;
  bool JumpToDecimals();
  TypeOutcome Accept(Place place, char32_t typed, std::string& bytes) const;
  std::optional<Value> NumberResult() const;
  std::optional<Value> DateResult() const;

  Value original_;
  Picture picture_;
  EditSettings settings_;
  bool utf8_;
  std::string text_;
  std::vector<Place> places_;  // one per byte of text_
  size_t pos_ = 0;
  bool changed_ = false;
  bool yes_no_ = false;  // a logical shown as Y/N rather than T/F
};

}  // namespace quillon
