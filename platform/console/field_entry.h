// Field entry: one editable value on the screen, and RunEntryForm,
// which lets the user edit a list of them as a form.
//
// An entry shows the value of its get-and-set operation at its row and
// column through its picture: text as it stands ("@!" upper case, "@S<n>"
// n columns that scroll sideways), numbers in their width ("@9" or a
// template such as "999999"), dates in the console's date format ("@D" or
// any date value), logicals as Y/N ("Y") or T/F. Text bytes are in the
// console's text code page (in UTF-8 a character takes one to four of the
// value's bytes); a typed character the page cannot hold is refused with an
// alert that names it and the page, what was typed before it staying.
//
// Keys while an entry is edited:
//   characters        typed at the cursor (insert or overwrite), if the place
//                     accepts them (digits in a number or a date, Y/N in "Y")
//   Left Right        move over the places
//   Home End          the first place; just after the last non-blank
//   Backspace Del     delete before / at the cursor
//   Ctrl+Y            blank from the cursor to the end
//   Ins               insert or overwrite (the cursor shape tells: 2 or 1)
//   Enter Up Down PgUp PgDn   check the value and leave the entry (see RunEntryForm)
//   Esc               end the form; nothing of this entry is written
//   Alt+Enter, Alt+arrow, Alt+Tab, Alt+PgUp, Alt+PgDn: an Esc that arrived
//                     together with the key, so Esc; other Alt keys do nothing
//   a key with a Console key action (SetKeyAction, e.g. F10): the action
//                     runs and the entry goes on; keys it pushes are typed.
// A number that does not parse or does not fit its width, and a date that
// does not exist, are refused: the cursor stays in the entry.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/value.h"
#include "platform/console/console_core.h"
#include "platform/console/get_set_block.h"

namespace quillon {

class FieldEntry {
 public:
  // Decides whether the edited value may be accepted; `changed` is false
  // when the user did not edit the entry. False keeps the cursor in it.
  using ValidCheck = std::function<bool(const Value& value, bool changed)>;
  // Decides, each time the cursor reaches the entry, whether it is entered.
  using WhenCheck = std::function<bool()>;

  FieldEntry(int at_row, int at_col, GetSetBlock get_set, std::string entry_name,
             std::string entry_picture = {}, std::string colour_setting = {});

  int row;
  int col;
  GetSetBlock block;
  std::string name;
  std::string picture;
  // First pair: the entry when not being edited; second pair: while being
  // edited. Empty: the console's enhanced colour for both.
  std::string colour_text;
  ValidCheck valid;  // empty: always valid
  WhenCheck when;    // empty: always entered
  // The last screen column the entry may draw in (a value wider than the
  // room scrolls sideways); -1: the screen's right edge.
  int right = -1;

  // Shows the current value in the not-edited colour.
  void Display(Console& console) const;
};

struct ReadOptions {
  // Up on the first entry and Down on the last end the form (so that a
  // one-entry form can be left with Up and Down); false keeps the cursor.
  bool exit_at_edges = true;
};

// Lets the user edit `entries` in order, starting with the first that is
// entered (its `when` allows). Enter and Down go to the next entry, Up to the
// previous; Enter on the last entry and PgUp/PgDn end the form; Esc ends it
// at once. An entry is written (through its block) when it is left with a
// key other than Esc, the user edited it and its `valid` check passes.
// Console::last_key tells how the form ended. Mouse input is off meanwhile;
// the cursor shape is put back at the end. Returns true when any entry was
// written.
bool RunEntryForm(Console& console, std::vector<FieldEntry>& entries, const ReadOptions& options = {});

}  // namespace quillon
