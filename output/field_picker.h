// The field picker of the output forms (F10): the structure list, whose
// chosen field's name is typed into the entry being edited.
#pragma once

#include <string>
#include <vector>

#include "screens/session.h"

namespace quillon {

// The names of the table's fields, made on the first F10 of the run and
// kept: the run has one table.
struct FieldPickerNames {
  std::vector<std::string> names;
};

// Shows the structure list over a saved screen; a chosen field's name goes
// into the keyboard buffer, so that the entry types it at its cursor as if
// the user had. Esc in the list types nothing.
void PickFieldName(Session& session);

}  // namespace quillon
