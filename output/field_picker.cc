/*
 * Runs the pick-field procedure over a saved screen. When the procedure gives a field number
 * within the name list, that field's name goes into the keyboard buffer as character keys, so the
 * entry being edited receives it as typed input.
 */
#include "output/field_picker.h"

#include "screens/saved_screen.h"

namespace quillon {

void PickFieldName(Session& session) {
  if (!session.procedures().pick_field) return;
  Console& console = session.console();
  SavedScreen saved(console);
  std::vector<std::string>& names = session.run_state().Get<FieldPickerNames>().names;
  // The list is filled only while it is empty, so it is built once and reused by later picks.
  if (names.empty()) {
    for (int field = 1; field <= session.table().FieldCount(); ++field)
      names.push_back(session.table().FieldName(field));
  }
  std::optional<int> chosen = session.procedures().pick_field(session);
  // Nothing is typed for no choice or for a number outside 1 to the number of names.
  if (chosen && *chosen >= 1 && *chosen <= static_cast<int>(names.size())) {
    // Keys are characters: the name's bytes are in the table's code page.
    std::vector<Key> keys;
    for (char32_t glyph : DecodeToGlyphs(names[static_cast<size_t>(*chosen - 1)], console.text_code_page()))
      keys.push_back(Key{KeyName::kChar, glyph});
    console.PushKeys(keys);
  }
  saved.Restore();
}

}  // namespace quillon
