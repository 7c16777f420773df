// Going to a record and searching through the quillon binary in a real
// terminal (tmux), on the demo table: F5 reaches the typed record, F7 finds
// the next record whose name holds a text typed in lower case (with a
// letter beyond ASCII), and a text found nowhere leaves the record as it was;
// Alt+F3 sorts the grid by its column and back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

#include "support/run_command.h"
#include "support/test_paths.h"
#include "support/tmux_terminal.h"

namespace quillon {
namespace {

using testing::TmuxTerminal;

std::string Counter(int recno, int count) {
  char text[40];
  std::snprintf(text, sizeof text, "Record: %6d/%6d", recno, count);
  return text;
}

// The first record from `from` on whose NAME holds "müller" in any case, as
// an independent reader of the table sees it.
int FirstMuellerFrom(const std::string& table, int from) {
  std::istringstream dump(testing::CommandOutput(testing::ToolsDir() + "/dbf-dump " + table));
  for (std::string line; std::getline(dump, line);) {
    int recno = 0;
    if (std::sscanf(line.c_str(), "{\"recno\": %d", &recno) != 1 || recno < from) continue;
    size_t name = line.find("\"NAME\": \"");
    std::string value = line.substr(name + 9, line.find('"', name + 9) - name - 9);
    if (value.find("üller") != std::string::npos || value.find("ÜLLER") != std::string::npos) return recno;
  }
  return 0;
}

// A scratch folder holding a copy of the demo table.
std::string DemoCopy() {
  std::string dir = testing::ScratchDir();
  const std::string demo = testing::SourceDir() + "/demo/demo";
  EXPECT_EQ(std::system(("cp " + demo + ".dbf " + demo + ".dbt " + dir).c_str()), 0);
  return dir;
}

TEST(AppFindEndToEndTest, GoToAndSearchOnTheDemoTable) {
  const std::string binary = testing::BinaryDir() + "/quillon";
  if (std::optional<std::string> missing = testing::MissingForTmuxRuns()) GTEST_SKIP() << *missing;
  const std::string dir = DemoCopy();
  const int mueller = FirstMuellerFrom(dir + "/demo.dbf", 150);
  ASSERT_GT(mueller, 150);

  TmuxTerminal term(dir);
  ASSERT_TRUE(term.ok());
  term.Type(binary + " demo");
  term.Keys("Enter");
  ASSERT_TRUE(term.WaitForText(Counter(1, 300))) << term.Screen();

  term.Keys("F5");
  ASSERT_TRUE(term.WaitForText("Enter record number to go to:")) << term.Screen();
  term.Type("150");
  term.Keys("Enter");
  ASSERT_TRUE(term.WaitForText(Counter(150, 300))) << term.Screen();
  EXPECT_TRUE(term.WaitWhileText("Enter record number to go to:")) << term.Screen();

  term.Keys("F7");
  ASSERT_TRUE(term.WaitForText("Enter data to search for:")) << term.Screen();
  term.Type("müller");
  term.Keys("Enter");
  ASSERT_TRUE(term.WaitForText(Counter(mueller, 300))) << term.Screen();
  EXPECT_TRUE(term.WaitWhileText("Enter data to search for:")) << term.Screen();

  // A text found nowhere: the alert, then back on the same record.
  term.Keys("F7");
  ASSERT_TRUE(term.WaitForText("Enter data to search for:")) << term.Screen();
  term.Keys("C-y");
  term.Type("zzz");
  term.Keys("Enter");
  ASSERT_TRUE(term.WaitForText("No matching data found!")) << term.Screen();
  term.Keys("Enter");
  ASSERT_TRUE(term.WaitWhileText("No matching data found!")) << term.Screen();
  EXPECT_TRUE(term.WaitForText(Counter(mueller, 300))) << term.Screen();

  term.Keys("F10");
  ASSERT_TRUE(term.WaitWhileText(".dbf View")) << term.Screen();
}

// The first and the last record by NAME (byte order, ties by record
// number), as python3-dbfread reads the table through dbf-dump.
std::pair<int, int> FirstAndLastByName(const std::string& table) {
  const std::string script =
      "import json, sys\n"
      "rows = [json.loads(l) for l in sys.stdin][1:]\n"
      "key = lambda r: (r['values']['NAME'].encode('latin-1'), r['recno'])\n"
      "print(min(rows, key=key)['recno'], max(rows, key=key)['recno'])\n";
  const std::string out =
      testing::CommandOutput(testing::ToolsDir() + "/dbf-dump --encoding latin-1 " + table +
                             " | /usr/bin/python3 -c " + testing::ShellQuote(script));
  std::pair<int, int> first_last{0, 0};
  std::sscanf(out.c_str(), "%d %d", &first_last.first, &first_last.second);
  return first_last;
}

// Alt+F3: the grid sorted by NAME ascending, then descending, then back,
// each named in the frame, with no file left beside the table.
TEST(AppFindEndToEndTest, AltF3SortsByTheColumnAndBack) {
  const std::string binary = testing::BinaryDir() + "/quillon";
  if (std::optional<std::string> missing = testing::MissingForTmuxRuns()) GTEST_SKIP() << *missing;
  const std::string dir = DemoCopy();
  const auto [first, last] = FirstAndLastByName(dir + "/demo.dbf");
  ASSERT_GT(first, 0);
  ASSERT_GT(last, 0);

  TmuxTerminal term(dir);
  ASSERT_TRUE(term.ok());
  term.Type(binary + " demo");
  term.Keys("Enter");
  ASSERT_TRUE(term.WaitForText(Counter(1, 300))) << term.Screen();
  // NAME is the grid's first column.
  const struct {
    const char* named;
    int top;
  } presses[] = {{" NAME ascending ", first}, {" NAME descending ", last}, {nullptr, 1}};
  for (const auto& press : presses) {
    term.Keys("M-F3");
    if (press.named != nullptr) {
      EXPECT_TRUE(term.WaitForText(press.named)) << term.Screen();
    } else {
      EXPECT_TRUE(term.WaitWhileText("NAME descending")) << term.Screen();
    }
    term.Keys("C-PageUp");
    EXPECT_TRUE(term.WaitForText(Counter(press.top, 300))) << term.Screen();
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"demo.dbf", "demo.dbt"}));
  }

  term.Keys("F10");
  ASSERT_TRUE(term.WaitWhileText(".dbf View")) << term.Screen();
}

}  // namespace
}  // namespace quillon
