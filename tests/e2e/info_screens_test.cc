// The information screens in a real terminal on the demo table: F1 shows
// the file facts and any key takes them away, F2 the field list, F4 the
// record view, which pages with PgDn, shows a memo's lines and goes back to
// the grid with Esc, leaving it as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_paths.h"
#include "support/tmux_terminal.h"

namespace quillon {
namespace {

using testing::TmuxTerminal;

// The program's full path, run by the terminal on the demo table.
std::string Binary() { return testing::BinaryDir() + "/quillon"; }

TEST(InfoScreensEndToEndTest, FileFactsFieldListAndRecordViewOnTheDemoTable) {
  // Skips with the stated reason when something the tmux runs need is absent.
  if (std::optional<std::string> missing = testing::MissingForTmuxRuns()) GTEST_SKIP() << *missing;
  const std::string dir = testing::ScratchDir();
  // The table and its memo file are copied into a scratch folder, so the program works on copies;
  // copy_file throws if a file is missing or already there.
  for (std::string ext : {".dbf", ".dbt"}) {
    std::filesystem::copy_file(testing::SourceDir() + "/demo/demo" + ext, dir + "/demo" + ext);
  }
  TmuxTerminal term(dir, 80, 25, "env TERM=xterm-256color " + Binary() + " demo");
  ASSERT_TRUE(term.ok());
  ASSERT_TRUE(term.WaitForText("Record:      1/   300")) << term.Screen();
  // The grid as first drawn, kept so each screen that closes can be checked to leave it exactly as
  // it was.
  const std::string grid = term.Screen();

  term.Keys("F1");
  ASSERT_TRUE(term.WaitForText("dBASE File Info")) << term.Screen();
  std::vector<std::string> lines = term.Lines();
  // Rows are fixed places in the info box on the 25-row screen; find rather than equality lets the
  // box's frame surround each text.
  EXPECT_NE(lines[4].find("     Name of File: demo.dbf"), std::string::npos) << term.Screen();
  EXPECT_NE(lines[11].find(" Number of Fields: 7"), std::string::npos) << term.Screen();
  EXPECT_NE(lines[12].find("Number of Records: 300"), std::string::npos) << term.Screen();
  EXPECT_NE(lines[14].find("Quillon ♦ Version 0.99"), std::string::npos) << term.Screen();
  term.Keys("Escape");
  ASSERT_TRUE(term.WaitWhileText("dBASE File Info")) << term.Screen();
  EXPECT_EQ(term.Screen(), grid);

  term.Keys("F2");
  ASSERT_TRUE(term.WaitForText("ESC - Exit")) << term.Screen();
  EXPECT_NE(term.Screen().find("AMOUNT        N       10           2"), std::string::npos) << term.Screen();
  // Ctrl+PgDn must bring the NOTES memo row of the field list into view.
  term.Keys("C-PgDn");
  ASSERT_TRUE(term.WaitForText("NOTES         M       10           0")) << term.Screen();
  term.Keys("Escape");
  ASSERT_TRUE(term.WaitWhileText("ESC - Exit")) << term.Screen();
  // Polled rather than compared once, so a grid still being redrawn after the list's text vanished
  // does not fail the check.
  ASSERT_TRUE(term.WaitFor([&](const std::string& s) { return s == grid; })) << term.Screen();

  term.Keys("F4");
  ASSERT_TRUE(term.WaitForText("NAME       = Viktor Brown")) << term.Screen();
  EXPECT_NE(term.Screen().find("AMOUNT     =   15802.35"), std::string::npos) << term.Screen();
  EXPECT_NE(term.Screen().find("BORN       = 02-11-1968"), std::string::npos) << term.Screen();
  EXPECT_NE(term.Screen().find("4Table"), std::string::npos) << term.Screen();
  // Record 2 has a memo of more than one line: its second line is drawn after the frame character.
  term.Keys("PgDn");
  ASSERT_TRUE(term.WaitForText("Record:      2/   300")) << term.Screen();
  ASSERT_TRUE(term.WaitForText("NOTES      = Prefers contact by letter.")) << term.Screen();
  EXPECT_NE(term.Screen().find("CITY       = Köln"), std::string::npos) << term.Screen();
  EXPECT_NE(term.Screen().find("║Do not call after 18:00."), std::string::npos) << term.Screen();
  // Back on record 1, so the grid left after Escape matches the one kept at the start.
  term.Keys("PgUp");
  ASSERT_TRUE(term.WaitForText("Record:      1/   300")) << term.Screen();
  term.Keys("Escape");
  ASSERT_TRUE(term.WaitWhileText("NAME       =")) << term.Screen();
  ASSERT_TRUE(term.WaitFor([&](const std::string& s) { return s == grid; })) << term.Screen();

  // F10 quits; the test ends once the title line is gone.
  term.Keys("F10");
  ASSERT_TRUE(term.WaitWhileText(".dbf View")) << term.Screen();
}

}  // namespace
}  // namespace quillon
