/*
 * Runs PickList in a five-row, ten-column region of a headless console, with keys typed beforehand
 * and an optional handler. It checks the returned 1-based item number, which is 0 when the list is
 * left, and the drawn screen. When the typed keys run out the console throws ScriptExhausted,
 * which the drawing tests use to stop the list partway and read its screen. The Recorder tests see
 * the mode, item and row of each handler call, and how the handler's answer steers the list.
 */
#include "platform/console/pick_list.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/headless_console.h"

namespace quillon {
namespace {

using testing::HeadlessConsole;
using testing::Pair;

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> items;
  for (int i = 1; i <= count; ++i)
    items.push_back("Item " + std::string(i < 10 ? "0" : "") + std::to_string(i));
  return items;
}

// Region rows 2..6, columns 10..19.
int Pick(HeadlessConsole& h, const std::vector<std::string>& items, const PickHandler& handler = {}) {
  return PickList(h.console(), 2, 10, 6, 19, items, handler);
}

struct KeysCase {
  const char* keys;
  int chosen;
};

class PickWithoutHandler : public ::testing::TestWithParam<KeysCase> {};

TEST_P(PickWithoutHandler, Keys) {
  HeadlessConsole h;
  h.Type(GetParam().keys);
  EXPECT_EQ(Pick(h, Numbered(12)), GetParam().chosen);
  EXPECT_EQ(h.screen().pending_input(), 0u);
}

// Twelve items in five rows: PgDn and PgUp move by five, and End goes to item 12. C-End and C-Home
// go to the last and first rows in view; after one PgDn the view begins at item 6. Right and Left
// do not move.
INSTANTIATE_TEST_SUITE_P(
    Cases, PickWithoutHandler,
    ::testing::Values(KeysCase{"<Enter>", 1}, KeysCase{"<Esc>", 0}, KeysCase{"<Down><Down><Enter>", 3},
                      KeysCase{"<Up><Enter>", 1}, KeysCase{"<PgDn><Enter>", 6},
                      KeysCase{"<PgDn><PgDn><PgDn><Enter>", 12}, KeysCase{"<End><PgUp><Enter>", 7},
                      KeysCase{"<End><Down><Enter>", 12}, KeysCase{"<C-PgDn><C-PgUp><Enter>", 1},
                      KeysCase{"<PgDn><C-Home><Enter>", 6}, KeysCase{"<C-End><Enter>", 5},
                      KeysCase{"<Right><Left><Enter>", 1}));

TEST(PickList, ShowsItemsAndHighlightScrolling) {
  HeadlessConsole h;
  h.console().SetColour("BG+/B,N/W");
  h.Type("<Down><Down><Down><Down><Down><Down>");
  EXPECT_THROW(Pick(h, Numbered(12)), ScriptExhausted);
  // Item 7 is highlighted on the last row; the list scrolled by two.
  EXPECT_EQ(h.Text(2, 10, 19), "Item 03   ");
  EXPECT_EQ(h.Text(6, 10, 19), "Item 07   ");
  EXPECT_EQ(h.ColourAt(6, 10), Pair("N/W"));
  EXPECT_EQ(h.ColourAt(6, 19), Pair("N/W"));
  EXPECT_EQ(h.ColourAt(5, 10), Pair("BG+/B"));
  EXPECT_EQ(h.Text(2, 9, 9), " ") << "nothing outside the region";
}

TEST(PickList, FewItemsLeaveBlankRowsAndLongItemsAreCut) {
  HeadlessConsole h;
  // The first item is cut at the tenth column, leaving column 20 blank, and rows with no item stay
  // blank.
  EXPECT_THROW(Pick(h, {"a very long item indeed", "b"}), ScriptExhausted);
  EXPECT_EQ(h.Text(2, 10, 20), "a very lon ");
  EXPECT_EQ(h.Text(3, 10, 19), "b         ");
  EXPECT_EQ(h.Text(4, 10, 19), "          ");
}

TEST(PickList, ItemsAreCodePageBytes) {
  HeadlessConsole h;
  EXPECT_THROW(Pick(h, {"caf\x82 \x01"}), ScriptExhausted);  // é and a control byte in code page 437
  EXPECT_EQ(h.Text(2, 10, 15), "café ☺");
}

TEST(PickList, LetterMovesToNextItemBeginningWithIt) {
  HeadlessConsole h;
  // Each letter searches from the item after the current one and wraps round. b reaches banana, B
  // reaches Blueberry, and b wraps round to banana, item 2.
  h.Type("bBb<Enter>");
  EXPECT_EQ(Pick(h, {"apple", "banana", "Blueberry", "cherry"}), 2);
}

TEST(PickList, NoItemsReturnsAtOnce) {
  HeadlessConsole h;
  // No keys are typed, so reading one would throw ScriptExhausted; the plain 0 shows that the
  // empty list reads none.
  EXPECT_EQ(Pick(h, {}), 0);
}

// Records the handler calls and answers from a script.
struct Recorder {
  Console* console;
  std::vector<std::tuple<int, int, int, Key>> calls;  // mode, item, row, last key
  std::function<int(int mode, const Key& key)> answer;
  // The handler captures this, so the Recorder must outlive the PickList call.
  PickHandler handler() {
    return [this](int mode, int item, int row) {
      calls.emplace_back(mode, item, row, console->last_key());
      return answer(mode, console->last_key());
    };
  }
};

TEST(PickList, HandlerModes) {
  HeadlessConsole h;
  Recorder r{&h.console(), {}, [](int mode, const Key& key) {
               return mode == 3 && key.Is(KeyName::kEnter) ? 1 : 2;
             }};
  // Up on the first item gives mode 1, and Down on the last gives mode 2, neither with an idle
  // call. A move is followed by mode 0, and a key the list does not handle gives mode 3. Rows
  // count from 0 in the region, so item 7 after End sits on row 4. Answer 2 lets the list go on,
  // and 1 chooses.
  h.Type("<Up><Down><End><Down>x<Enter>");
  EXPECT_EQ(Pick(h, Numbered(7), r.handler()), 7);
  const std::vector<std::tuple<int, int, int, Key>> expected = {
      {1, 1, 0, Key{KeyName::kUp}},                                         // above the first item
      {0, 2, 1, Key{KeyName::kDown}},                                       // idle after a move
      {0, 7, 4, Key{KeyName::kEnd}},       {2, 7, 4, Key{KeyName::kDown}},  // below the last item
      {3, 7, 4, Key{KeyName::kChar, 'x'}},  // a key the list leaves to the handler
      {3, 7, 4, Key{KeyName::kEnter}},
  };
  EXPECT_EQ(r.calls, expected);
}

TEST(PickList, AnswersQuitChooseAndNextLetter) {
  HeadlessConsole h;
  Recorder r{&h.console(), {}, [](int mode, const Key& key) {
               if (mode != 3) return 2;
               if (key.Is(KeyName::kEsc)) return 0;
               if (key.Is(KeyName::kEnter)) return 1;
               return 3;
             }};
  // Answer 3 on a letter moves as the list's own letter search does. c reaches cherry and Enter
  // chooses it. In the second run, cc moves on to cress, and answer 0 on Esc quits with 0.
  h.Type("c<Enter>");
  EXPECT_EQ(Pick(h, {"apple", "banana", "cherry", "cress"}, r.handler()), 3);
  h.Type("cc<Esc>");
  EXPECT_EQ(Pick(h, {"apple", "banana", "cherry", "cress"}, r.handler()), 0);
}

TEST(PickList, IdleAnswerEndsTheListAfterPaging) {
  // The record detail view's handler: PgDn/PgUp in idle mode choose.
  HeadlessConsole h;
  Recorder r{&h.console(), {}, [](int mode, const Key& key) {
               const bool pg_up = key.Is(KeyName::kPgUp), pg_dn = key.Is(KeyName::kPgDn);
               if (mode == 0 && (pg_dn || pg_up)) return 1;
               if ((mode == 1 && pg_up) || (mode == 2 && pg_dn)) return 1;
               return 2;
             }};
  // Idle calls see the paging key as the last key, so answering 1 there ends the list on the item
  // PgDn reached.
  h.Type("<PgDn>");
  EXPECT_EQ(Pick(h, Numbered(12), r.handler()), 6);
  EXPECT_EQ(h.console().last_key(), Key{KeyName::kPgDn});
  h.Type("<PgUp>");
  EXPECT_EQ(Pick(h, Numbered(12), r.handler()), 1) << "PgUp on the first item asks the handler (mode 1)";
  h.Type("<Down><PgDn>");
  EXPECT_EQ(Pick(h, Numbered(3), r.handler()), 3) << "the Down's idle call goes on; PgDn pages, then chooses";
}

TEST(PickList, CursorHiddenMeanwhileAndShapeRestored) {
  HeadlessConsole h;
  h.console().SetCursor(1);
  h.Type("<Enter>");
  // The handler chooses only if the cursor is hidden while the list runs; otherwise it answers 0
  // and the result would be 0.
  Recorder r{&h.console(), {}, [&](int, const Key&) { return h.console().cursor_shape() == 0 ? 1 : 0; }};
  EXPECT_EQ(Pick(h, Numbered(3), r.handler()), 1);
  EXPECT_EQ(h.console().cursor_shape(), 1);
}

}  // namespace
}  // namespace quillon
