// --any-version: tables of later versions open with a screen and without
// one only when it is given; without it start-up refuses them as before.
// The option is in --help and in the manual page.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/batch_export.h"
#include "app/command_line.h"
#include "support/file_bytes.h"
#include "support/headless_session.h"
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

TEST(AnyVersionHelp, TheOptionIsInTheHelpAndTheManual) {
  testing::HeadlessSession session;
  EXPECT_EQ(session.Run({"--help"}), 0);
  EXPECT_NE(session.screen().line_output().find("--any-version"), std::string::npos);
  const std::string manual = testing::ReadFile(testing::SourceDir() + "/doc/quillon.1");
  EXPECT_NE(manual.find(".B \\-\\-any\\-version\n"), std::string::npos);
}

}  // namespace
}  // namespace quillon
