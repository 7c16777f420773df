// Random moves and writes mirrored in a plain model of the table, from a new
// seed each run (support/test_seed.h replays one).
#include <gtest/gtest.h>

#include <random>

#include "platform/table_engine.h"
#include "support/expect_ok.h"
#include "support/table_builder.h"
#include "support/test_paths.h"
#include "support/test_seed.h"

namespace quillon {
namespace {

// Plain mirror of the table: names holds each record's NAME padded to 8, deleted holds its mark,
// and recno is the current position, where count() + 1 stands for the end position.
struct Model {
  std::vector<std::string> names;
  std::vector<bool> deleted;
  uint32_t recno = 1;
  uint32_t count() const { return static_cast<uint32_t>(names.size()); }
  // The end position is exactly count() + 1, so in an empty table recno 1 is already the end.
  bool eof() const { return recno == count() + 1; }
};

// Pads with spaces or cuts to 8 characters, the NAME width, so model strings compare straight
// against FieldGet text; "R12" becomes "R12" followed by five spaces.
std::string Padded(std::string text) {
  text.resize(8, ' ');
  return text;
}

TEST(TableModel, RandomMovesAndWritesMatchTheModel) {
  const uint32_t seed = testing::TestSeed();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Gives 0 to n - 1; n is a constant or count() + 3, so it is never zero.
  auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };

  Model model;
  testing::DbfBuilder builder({{"NAME", 'C', 8}, {"N", 'N', 6}});
  // Each row's NAME is "R" plus its number and N is the number, so the model starts as record i
  // holding Padded("R<i>"), none deleted.
  for (int i = 1; i <= 3000; ++i) {  // several read-ahead blocks
    model.names.push_back(Padded("R" + std::to_string(i)));
    model.deleted.push_back(false);
    builder.Row({"R" + std::to_string(i), std::to_string(i)});
  }
  std::string path = builder.WriteTo(testing::ScratchDir(), "model");
  auto opened = Table::Open(path);
  ASSERT_TRUE(opened.ok());
  Table& t = **opened;

  for (int step = 0; step < 4000; ++step) {
    switch (below(9)) {
      case 0: {
        // Ranges over 0 to count() + 2, so 0 and past-the-end targets are drawn too; the model
        // sends both to the end position, e.g. with 3000 records a target of 0 or 3002 gives recno
        // 3001.
        uint32_t to = below(model.count() + 3);
        EXPECT_OK(t.GoTo(to));
        model.recno = to >= 1 && to <= model.count() ? to : model.count() + 1;
        break;
      }
      case 1:
      case 2:
      case 3: {
        // n falls in -2 to 4, so most skips go forward and skip 0 also occurs.
        int n = static_cast<int>(below(7)) - 2;  // mostly forward, as a pass goes
        EXPECT_OK(t.Skip(n));
        // A backward skip from the end counts from count() + 1, so skip -1 lands on the last
        // record; the result is clamped to 1 to count() + 1, e.g. recno 2 with n -2 gives 0,
        // clamped to 1, and 2999 with n 4 gives 3003, clamped to 3001.
        int64_t target = static_cast<int64_t>(model.eof() && n < 0 ? model.count() + 1 : model.recno) + n;
        // A forward skip from the end position stays there.
        if (n > 0 && model.eof()) target = model.recno;
        model.recno = static_cast<uint32_t>(std::clamp<int64_t>(target, 1, model.count() + 1));
        if (model.count() == 0) model.recno = 1;
        break;
      }
      case 4:
        EXPECT_OK(t.GoTop());
        model.recno = 1;
        break;
      case 5:
        EXPECT_OK(t.GoBottom());
        model.recno = model.count();
        break;
      case 6:
        if (!model.eof()) {
          std::string name = "W" + std::to_string(step);
          // Names reach at most "W3999", which fits the 8-character field, so the model needs no
          // truncation.
          ASSERT_TRUE(t.FieldPut(1, Value::Character(name)).ok());
          model.names[model.recno - 1] = Padded(name);
        }
        break;
      case 7:
        if (!model.eof()) {
          bool mark = below(2) == 0;
          ASSERT_TRUE((mark ? t.Delete() : t.Recall()).ok());
          model.deleted[model.recno - 1] = mark;
        }
        break;
      case 8:
        // One case-8 step in ten appends; an append moves to the new blank record, which the model
        // mirrors by setting recno to the new count.
        if (below(10) == 0) {
          ASSERT_TRUE(t.AppendBlank().ok());
          model.names.push_back(Padded(""));
          model.deleted.push_back(false);
          model.recno = model.count();
        } else {
          EXPECT_OK(t.Refresh());
        }
        break;
    }
    // After every step the position, end flag, count, NAME text and mark must all match; at the
    // end position NAME reads as blanks and the record reads as not deleted.
    ASSERT_EQ(t.RecNo(), model.recno) << "step " << step;
    ASSERT_EQ(t.Eof(), model.eof()) << "step " << step;
    ASSERT_EQ(t.RecCount(), model.count()) << "step " << step;
    std::string expected = model.eof() ? Padded("") : model.names[model.recno - 1];
    ASSERT_EQ(t.FieldGet(1).text, expected) << "step " << step;
    ASSERT_EQ(t.Deleted(), !model.eof() && model.deleted[model.recno - 1]) << "step " << step;
  }
  // Locks are released before a second handle opens the same file.
  t.UnlockAll();

  // Another station reads the same table.
  auto other = Table::Open(path, OpenMode::kReadOnly);
  ASSERT_TRUE(other.ok());
  uint32_t n = 0;
  // A fresh read-only handle walks every record, so it only sees what the writes above put on
  // disk.
  for (EXPECT_OK((*other)->GoTop()); !(*other)->Eof(); EXPECT_OK((*other)->Skip())) {
    ASSERT_EQ((*other)->FieldGet(1).text, model.names[n]);
    ASSERT_EQ((*other)->Deleted(), model.deleted[n]);
    ++n;
  }
  EXPECT_EQ(n, model.count());
}

}  // namespace
}  // namespace quillon
