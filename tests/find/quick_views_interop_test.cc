// The quick views against an independent reader: the column order, the
// filter's count and the values list's counts agree with what
// python3-dbfread reads from the same table and sorts or counts itself.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "find/column_values.h"
#include "screens/grid_view.h"
#include "support/run_command.h"
#include "support/table_builder.h"
#include "support/test_paths.h"
#include "support/test_seed.h"

namespace quillon {
namespace {

using testing::CommandOutput;
using testing::FieldDefinition;
using testing::TestRecord;

// Checks GridView sorting, GridView filter counting and ValueTally against python3-dbfread reading
// the same file. SetUp writes 700 random records with CITY, AMOUNT and DUE fields, then opens them
// as table_. Each test builds its result in C++, then has Python derive the expected answer from
// the raw records. Python() writes a script that loads those records and returns its output.
// Walked() prints one record number per line, the same format the scripts print, so the two
// strings compare directly.
constexpr int kRecords = 700;

class QuickViewsInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tries to import dbfread with stderr discarded; any nonzero exit skips the fixture.
    if (testing::RunCommand("/usr/bin/python3 -c 'import dbfread' 2>/dev/null").status != 0)
      GTEST_SKIP() << "python3-dbfread is not installed";
    dir_ = testing::ScratchDir();
    path_ = dir_ + "/views.dbf";
    std::mt19937 draw(testing::TestSeed(20261217));
    // "bern" and "Basel-Land" are case and prefix variants of other names, so byte-order sorting
    // and the CITY = "B" prefix test see near-duplicates.
    const char* cities[] = {"Bern", "Basel", "Zurich", "Chur", "Biel", "Aarau", "bern", "Basel-Land"};
    std::vector<TestRecord> records;
    for (int i = 0; i < kRecords; ++i) {
      // cents runs from -100000 to 100000, so the amount runs from -1000.00 to 1000.00; "%9.2f"
      // pads it to the 9 bytes of the N 9,2 field.
      const int cents = static_cast<int>(draw() % 200001) - 100000;
      char amount[16];
      std::snprintf(amount, sizeof amount, "%9.2f", cents / 100.0);
      // Always a valid date: year 1990–2024, month "0" plus 1–9, day "1" plus 0–8. For example,
      // draws 5, 2 and 3 give "19950313".
      const std::string date = std::to_string(1990 + draw() % 35) + "0" + std::to_string(1 + draw() % 9) +
                               "1" + std::to_string(draw() % 9);
      records.push_back({{std::string(cities[draw() % 8]) + (draw() % 3 == 0 ? " x" : ""), amount, date}});
    }
    testing::WriteTestTable(path_, {{"CITY", 'C', 14}, {"AMOUNT", 'N', 9, 2}, {"DUE", 'D', 8}}, records);
    Result<std::unique_ptr<Table>> opened = Table::Open(path_);
    ASSERT_TRUE(opened.ok()) << opened.status().message();
    table_ = std::move(*opened);
  }

  // What python3-dbfread prints for `script`, which sees the records as
  // `records` (raw bytes, in file order).
  std::string Python(const std::string& script) {
    // Each call overwrites peer.py; raw=True leaves field values as the bytes stored in the file.
    std::ofstream(dir_ + "/peer.py") << "import dbfread\n"
                                     << "records = list(dbfread.DBF('" << path_ << "', raw=True))\n"
                                     << script;
    return CommandOutput("/usr/bin/python3 " + dir_ + "/peer.py");
  }

  // The record numbers the grid's view walks, top to bottom.
  std::string Walked(GridView& view) {
    std::ostringstream out;
    EXPECT_TRUE(view.GoTop(*table_).ok());
    // The kRecords + 1 bound ends the walk even if Skip never reports reaching the end.
    for (int i = 0; i < kRecords + 1 && !table_->Eof(); ++i) {
      out << table_->RecNo() << "\n";
      Result<long> moved = view.Skip(*table_, 1);
      if (!moved.ok() || *moved == 0) break;
    }
    return out.str();
  }

  std::string dir_, path_;
  std::unique_ptr<Table> table_;
};

TEST_F(QuickViewsInteropTest, TheColumnOrderIsTheOrderOfTheValues) {
  const struct {
    int field;
    const char* key;  // the value dbfread's raw bytes sort by
  } cases[] = {{1, "r['CITY']"}, {2, "float(r['AMOUNT'])"}, {3, "r['DUE']"}};
  for (const auto& c : cases) {
    for (bool descending : {false, true}) {
      GridView view;
      Result<std::unique_ptr<ColumnOrder>> order = ColumnOrder::Build(
          *table_, c.field, [](uint64_t, uint64_t) { return false; }, dir_);
      ASSERT_TRUE(order.ok()) << order.status().message();
      view.SetSort(std::move(*order), descending);
      // Equal values stand in record order; descending is the same backwards.
      std::string script =
          "order = sorted(range(len(records)), key=lambda i: ((lambda r: " + std::string(c.key) +
          ")(records[i]), i))\n";
      if (descending) script += "order.reverse()\n";
      script += "print('\\n'.join(str(i + 1) for i in order))\n";
      EXPECT_EQ(Walked(view), Python(script)) << c.key << (descending ? " descending" : "");
    }
  }
}

TEST_F(QuickViewsInteropTest, TheFilterCountsTheRecordsThatMeetIt) {
  const struct {
    const char* condition;
    const char* peer;  // the same on dbfread's raw record r
  } cases[] = {
      {"AMOUNT > 250", "float(r['AMOUNT']) > 250"},
      {"CITY = \"B\" .AND. AMOUNT < 0", "r['CITY'].startswith(b'B') and float(r['AMOUNT']) < 0"},
      {"TRIM(CITY) == \"Basel\"", "r['CITY'].rstrip() == b'Basel'"},
      {"DTOS(DUE) >= \"20100000\"", "r['DUE'] >= b'20100000'"},
  };
  for (const auto& c : cases) {
    GridView view;
    Result<Evaluator> condition = Compile(*table_, c.condition);
    ASSERT_TRUE(condition.ok()) << condition.status().message();
    view.SetFilter(c.condition, *condition);
    // A few records at a time, as the main loop counts between keys.
    for (int rounds = 0; !view.count().done && rounds < kRecords; ++rounds)
      ASSERT_TRUE(view.CountSome(*table_, 64).ok());
    const std::string expected =
        Python("print(sum(1 for r in records if (lambda r: " + std::string(c.peer) + ")(r)))\n");
    // print ends its output with a newline, hence the "\n".
    EXPECT_EQ(std::to_string(view.count().meeting) + "\n", expected) << c.condition;
    // The view walks exactly the records counted.
    std::string walked = Walked(view);
    // Walked writes one line per record, so counting newlines gives the number of records the
    // filtered view visits.
    EXPECT_EQ(std::to_string(std::count(walked.begin(), walked.end(), '\n')) + "\n", expected) << c.condition;
  }
}

TEST_F(QuickViewsInteropTest, TheValuesListCountsEachValue) {
  ValueTally tally;
  std::string bytes;
  const FieldInfo& city = *table_->Field(1);
  Result<uint32_t> read = table_->ReadRecords(1, kRecords, bytes);
  ASSERT_TRUE(read.ok());
  for (uint32_t i = 0; i < *read; ++i)
    tally.Add(
        std::string_view(bytes).substr(i * table_->RecordSize() + static_cast<size_t>(city.offset), 14));
  std::string ours;
  for (const auto& [value, count] : tally.MostFrequent()) ours += value + "|" + std::to_string(count) + "\n";
  // Sorts by count descending, then by value ascending, so MostFrequent must break ties the same
  // way. latin-1 maps each byte to one character.
  EXPECT_EQ(ours, Python("import collections\n"
                         "counts = collections.Counter(r['CITY'] for r in records)\n"
                         "for v, n in sorted(counts.items(), key=lambda vn: (-vn[1], vn[0])):\n"
                         "    print(v.decode('latin-1') + '|' + str(n))\n"));
}

}  // namespace
}  // namespace quillon
