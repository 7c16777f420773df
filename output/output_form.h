// What the three output forms (index, export, print) share: the framed
// window with its title and F10 line, the run of the entries with the field
// picker on F10, the checks of the expression entries, the conditions
// compiled from them, and the files a form may never write over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/blank_text.h"
#include "platform/console/field_entry.h"
#include "platform/engine/env.h"
#include "platform/engine/expr/expression.h"
#include "platform/engine/record_pass.h"
#include "screens/session.h"

namespace quillon {

inline constexpr std::string_view kFormColour = "N/W,n/W*";
inline constexpr std::string_view kFileLockRefusedText =
    "Database is being edited remotely;can't perform request";
// A typed file name with a folder in it, or nothing but an extension, is
// refused: indexes go beside the table, exports and listings to the
// working folder.
inline constexpr std::string_view kNotPlainFileNameText =
    "The file name must be a name alone;no \"/\" and not only an extension";
// The form's label column, and its rows from the top of the frame.
inline constexpr int kFormTop = 4, kFormLeft = 17, kFormBottom = 20, kFormRight = 62;
inline constexpr int kLabelCol = 18;

// Clears and frames the form's region in the current colour and writes the
// title (centred in 42 columns between "═") and "F10:Fields".
void DrawFormFrame(Console& console, std::string_view title);

// Lets the user fill the entries with the normal cursor shown and F10
// bound to the field picker; hides the cursor and drops the binding
// afterwards. False when the form was left with Esc.
bool RunOutputForm(Session& session, std::vector<FieldEntry>& entries);

// A text of `width` blanks, the initial value of a text entry.
Value BlankText(int width);

// The check of an index key entry: an expression whose value is text.
FieldEntry::ValidCheck TextExpressionCheck(Session& session);
// The check of a FOR or WHILE entry: blank, or a logical expression.
FieldEntry::ValidCheck ConditionCheck(Session& session);
// The evaluator of a condition entry: always true when it is blank.
Result<Evaluator> CompileCondition(Session& session, std::string_view text);
// The records a form's entries choose: its FOR and WHILE conditions, and
// all records or the rest from the current one.
Result<PassScope> ComposeScope(Session& session, std::string_view for_text, std::string_view while_text,
                               bool all);
ExprSettings ExpressionSettings(const Console& console);

// The alert text that refuses `path` as an output file when it is the open
// table, its memo file or its controlling index; empty when it is none of
// them.
std::string_view ProtectedFileText(Table& table, const std::string& path, Env* env);

// Shows `text` and then `status`'s message in an alert when `status` failed.
void ShowFailure(Console& console, std::string_view text, const Status& status);
// The end of an output run (index, export, listing) that may have found the
// table changed by another program: kChanged shows the alert of a refused
// write (nothing was written) and takes up the table as the file holds it;
// any other failure as ShowFailure does.
void ShowOutputFailure(Session& session, std::string_view text, const Status& status);

}  // namespace quillon
