// --any-version: tables of later versions open with a screen and without
// one only when it is given; without it start-up refuses them as before.
// The option is in --help and in the manual page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/batch_export.h"
#include "app/command_line.h"
#include "support/file_bytes.h"
#include "support/headless_session.h"
#include "support/interop_views.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

class AnyVersionTest : public testing::InScratchFolder {
 protected:
  void SetUp() override {
    InScratchFolder::SetUp();
    fs::copy_file(testing::FixturesDir() + "/dbase-rs/cp850.dbf", "vfp.dbf");
    fs::copy_file(testing::FixturesDir() + "/php-xbase/pr90.dbf", "fox.dbf");
    fs::copy_file(testing::FixturesDir() + "/php-xbase/pr90.fpt", "fox.fpt");
  }
  // Runs a command line without a screen as main() does; its standard
  // output into out.bin.
  int Batch(const std::vector<std::string>& args) {
    CommandLine line = ParseCommandLine(args);
    EXPECT_NE(line.action, CommandLine::Action::kRefuse) << line.refusal;
    fs::remove("out.bin");
    auto output = Env::Default()->CreateNew("out.bin");
    EXPECT_TRUE(output.ok());
    BatchIo io;
    io.output = output->get();
    io.errors = &errors_;
    return line.action == CommandLine::Action::kStructure ? RunStructure(line, io) : RunExport(line, io);
  }
  std::ostringstream errors_;
};

TEST_F(AnyVersionTest, TheScreenOpensLaterVersionsOnlyWithTheOption) {
  for (const char* table : {"vfp", "fox"}) {
    SCOPED_TRACE(table);
    testing::HeadlessSession refused;
    EXPECT_EQ(refused.Run({table}), 1);
    EXPECT_NE(refused.screen().line_output().find("isn't a dBase file"), std::string::npos);
    testing::HeadlessSession opened;
    EXPECT_EQ(opened.Run({"--any-version", table}), std::nullopt);  // ran until the input ran out
    EXPECT_TRUE(opened.screen().taken_over());
  }
}

TEST_F(AnyVersionTest, BatchRunsNameTheVersionAndWriteTheValues) {
  EXPECT_EQ(Batch({"--structure", "vfp"}), 1);
  EXPECT_NE(errors_.str().find("not a dBase table"), std::string::npos) << errors_.str();
  EXPECT_EQ(Batch({"--any-version", "--structure", "vfp"}), kExitWritten) << errors_.str();
  const std::string structure = testing::ReadFile("out.bin");
  EXPECT_NE(structure.find("version: 0x30 (Visual FoxPro)\n"), std::string::npos) << structure;
  EXPECT_NE(structure.find("\nTEXT       C   9  0\n"), std::string::npos) << structure;
  EXPECT_EQ(Batch({"--any-version", "--export", "out.csv", "--fields", "ACCOUNT,SDATE,NOTEMEMO", "fox"}),
            kExitWritten)
      << errors_.str();
  const std::string csv = testing::ReadFile("out.csv");
  EXPECT_EQ(csv.substr(0, csv.find("\r\n", csv.find("\r\n") + 2)),
            "ACCOUNT,SDATE,NOTEMEMO\r\n10855,2007-05-17,He will call us on the 18th to settle - 123 xp");
}

// Runs a python3-dbf script that makes a table in the current folder.
void MakeWithPythonDbf(const std::string& script) {
  std::ofstream("make.py") << "import dbf, datetime, decimal\n" << script << "t.close()\n";
  const testing::CommandResult made = testing::RunCommand("/usr/bin/python3 make.py 2>&1");
  ASSERT_EQ(made.status, 0) << made.output;
}

// A Visual FoxPro table whose G field holds terminal control bytes.
void MakeBinaryTypesTable() {
  MakeWithPythonDbf(
      "t = dbf.Table('bin.dbf', 'name C(8); cnt I; stamp T; price Y; pic G', dbf_type='vfp')\n"
      "t.open(dbf.READ_WRITE)\n"
      "t.append(('Alpha', 42, datetime.datetime(2020,5,6,7,8,9), "
      "decimal.Decimal('12.3456'), b'\\x1b[2J\\x07binary'))\n");
}

TEST_F(AnyVersionTest, TheGridShowsValuesAndMarkersAndRefusesEditsOfBinaryTypes) {
  if (!testing::HavePython3Module("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  ASSERT_NO_FATAL_FAILURE(MakeBinaryTypesTable());
  testing::HeadlessSession grid;
  EXPECT_EQ(grid.Run({"--any-version", "bin"}), std::nullopt);
  for (const char* shown : {"Alpha", "42", "2020-05-06 07:08:09", "12.3456"})
    EXPECT_TRUE(grid.ScreenHas(shown)) << shown;
  // The picture's column, beyond the screen's right edge at first.
  testing::HeadlessSession picture;
  picture.screen().Type("<Right><Right><Right><Right>");
  EXPECT_EQ(picture.Run({"--any-version", "bin"}), std::nullopt);
  EXPECT_TRUE(picture.ScreenHas("<General>"));
  EXPECT_FALSE(picture.ScreenHas("binary"));  // its bytes never show

  testing::HeadlessSession info;
  info.screen().Type("<F1>");
  EXPECT_EQ(info.Run({"--any-version", "bin"}), std::nullopt);
  EXPECT_TRUE(info.ScreenHas("Type of File: Visual FoxPro"));

  const std::string before = testing::ReadFile("bin.dbf");
  testing::HeadlessSession edit;
  edit.screen().Type("<Right><Enter>");
  EXPECT_EQ(edit.Run({"--any-version", "bin"}), std::nullopt);
  EXPECT_TRUE(edit.ScreenHas("Can't write the table"));
  EXPECT_TRUE(edit.ScreenHas("type I cannot be edited"));
  EXPECT_EQ(testing::ReadFile("bin.dbf"), before);
}

// A Visual FoxPro table: record 1 null in every field, record 2 with values.
void MakeNullsTable() {
  MakeWithPythonDbf(
      "t = dbf.Table('nulls.dbf', 'name C(6) null; amount N(6,2) null; cnt I null; flag L null', "
      "dbf_type='vfp')\n"
      "t.open(dbf.READ_WRITE)\n"
      "t.append(('a', 1, 2, True))\n"
      "t.append(('x', 1.5, 7, False))\n"
      "dbf.write(t[0], name=dbf.Null, amount=dbf.Null, cnt=dbf.Null, flag=dbf.Null)\n");
}

// A null is an empty value in a CSV file, not the value its stored bytes
// would read as (0, F), and an empty cell on a page.
TEST_F(AnyVersionTest, NullsAreEmptyInTheCsvAndBlankOnThePage) {
  if (!testing::HavePython3Module("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  ASSERT_NO_FATAL_FAILURE(MakeNullsTable());
  EXPECT_EQ(Batch({"--any-version", "--export", "out.csv", "nulls"}), kExitWritten) << errors_.str();
  EXPECT_EQ(testing::ReadFile("out.csv"), "NAME,AMOUNT,CNT,FLAG\r\n,,,\r\nx,1.50,7,F\r\n");

  EXPECT_EQ(Batch({"--any-version", "--export", "out.html", "nulls"}), kExitWritten) << errors_.str();
  const std::string page = testing::ReadFile("out.html");
  const size_t first_row = page.find("<TR><TD");
  ASSERT_NE(first_row, std::string::npos) << page;
  const std::string row = page.substr(first_row, page.find("</TR>", first_row) - first_row);
  // Empty cells; a logical reads "No" as a blank logical does on a page.
  EXPECT_EQ(row, "<TR><TD Align=Left>&nbsp<TD Align=Right>&nbsp<TD Align=Right>&nbsp<TD ALIGN=CENTER>No");
}

TEST(AnyVersionHelp, TheOptionIsInTheHelpAndTheManual) {
  testing::HeadlessSession session;
  EXPECT_EQ(session.Run({"--help"}), 0);
  EXPECT_NE(session.screen().line_output().find("--any-version"), std::string::npos);
  const std::string manual = testing::ReadFile(testing::SourceDir() + "/doc/quillon.1");
  EXPECT_NE(manual.find(".B \\-\\-any\\-version\n"), std::string::npos);
}

}  // namespace
}  // namespace quillon
