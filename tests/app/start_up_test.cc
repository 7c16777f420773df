// Start-up: the console refusals (texts, colours, nothing else changed), the
// completion of the name, the signature test, --help and --version.
#include "app/start_up.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "support/headless_session.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::HeadlessSession;

// Writes the bytes in binary mode, replacing any earlier file; the stream is a temporary, so it is
// closed and flushed before the next statement reads the file.
std::string WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// The pieces of line output as "text|fg/bg" strings, breaks as "\n".
std::vector<std::string> Pieces(const HeadlessBackend& backend) {
  std::vector<std::string> out;
  // Each piece becomes "text|fg/bg", so a test compares colours as well as wording; a line break
  // carries no colour and stays "\n".
  for (const auto& piece : backend.line_pieces()) {
    if (piece.text == "\n") {
      out.push_back("\n");
    } else {
      out.push_back(piece.text + "|" + std::to_string(piece.colour.foreground) + "/" +
                    std::to_string(piece.colour.background));
    }
  }
  return out;
}

std::string Rule() {
  // Two spaces of indent, then 47 box-drawing characters under the title.
  std::string rule = "  ";
  for (int i = 0; i < 47; ++i) rule += "─";
  return rule;
}

const std::vector<std::string>& UsagePieces() {
  // Built once on first use and shared by the missing-argument test, which expects exactly these
  // pieces, and the --help test, which expects them as a prefix; each text piece is white (15) on
  // black (0).
  static const std::vector<std::string> pieces = {"\n",
                                                  "   Quillon - MIT licence|15/0",
                                                  "\n",
                                                  Rule() + "|15/0",
                                                  "\n",
                                                  "  usage: Quillon <FileName.ext>|15/0",
                                                  "\n",
                                                  "\n",
                                                  "  dBase III files only|15/0",
                                                  "\n",
                                                  "\n"};
  return pieces;
}

// Nothing but line output: the screen was neither taken over nor drawn.
void ExpectScreenUntouched(const HeadlessSession& session) {
  // Line output alone leaves all three untouched: the screen is never taken over, never presented
  // and the mouse never enabled.
  EXPECT_FALSE(session.screen().taken_over());
  EXPECT_EQ(session.screen().present_count(), 0);
  EXPECT_FALSE(session.screen().mouse_on());
}

using StartUpTest = testing::InScratchFolder;

TEST_F(StartUpTest, MissingEmptyOrBlankArgumentWritesTheUsageText) {
  // No argument, an empty one and one of spaces only are each treated as missing, each ending with
  // status 1.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{""}, std::vector<std::string>{"   "}}) {
    HeadlessSession session;
    EXPECT_EQ(session.Run(args), 1);
    EXPECT_EQ(Pieces(session.screen()), UsagePieces());
    ExpectScreenUntouched(session);
  }
}

TEST_F(StartUpTest, HelpWritesTheUsageTextThenTheOptionsAndSucceeds) {
  HeadlessSession session;
  EXPECT_EQ(session.Run({"--help"}), 0);
  std::vector<std::string> pieces = Pieces(session.screen());
  // Help must write more than the usage text, so cutting the pieces to the usage length keeps just
  // the prefix that is compared; the options that follow are checked by substring only.
  ASSERT_GT(pieces.size(), UsagePieces().size());
  pieces.resize(UsagePieces().size());
  EXPECT_EQ(pieces, UsagePieces());
  const std::string text = session.screen().line_output();
  EXPECT_NE(text.find("--codepage PAGE"), std::string::npos) << text;
  EXPECT_NE(text.find("man quillon"), std::string::npos) << text;
  ExpectScreenUntouched(session);
}

TEST_F(StartUpTest, VersionWritesTheVersionLine) {
  HeadlessSession session;
  EXPECT_EQ(session.Run({"--version"}), 0);
  EXPECT_EQ(session.screen().line_output(), "Quillon version " QUILLON_VERSION "\n");
  ExpectScreenUntouched(session);
}

TEST_F(StartUpTest, MissingFileIsNamedAsTyped) {
  // The message repeats the argument unchanged, coloured 10 between white pieces, even where
  // completion would add ".dbf".
  for (std::string argument : {"sales", "sales.dbf", "../nothing/here"}) {
    HeadlessSession session;
    EXPECT_EQ(session.Run({argument}), 1);
    std::vector<std::string> expected = {"\n", " File |15/0", argument + "|10/0",
                                         " doesn't exist. Check it out.|15/0", "\n"};
    EXPECT_EQ(Pieces(session.screen()), expected) << argument;
    ExpectScreenUntouched(session);
  }
}

TEST_F(StartUpTest, NotATableNamesTheCompletedName) {
  WriteBytes("text.dbf", "0 not a table");
  WriteBytes("empty.dbf", "");
  for (const auto& [argument, shown] : std::vector<std::pair<std::string, std::string>>{
           {"text", "text.dbf"}, {"text.dbf", "text.dbf"}, {"empty", "empty.dbf"}}) {
    HeadlessSession session;
    // Here the completed name is shown: "text" becomes "text.dbf"; an empty file counts as not a
    // table too, and the second argument changes nothing.
    EXPECT_EQ(session.Run({argument, "ignored"}), 1);
    std::vector<std::string> expected = {"\n", " File |15/0", shown + "|10/0",
                                         " isn't a dBase file. Check it out.|15/0", "\n"};
    EXPECT_EQ(Pieces(session.screen()), expected) << argument;
    ExpectScreenUntouched(session);
  }
}

TEST_F(StartUpTest, NameCompletionLooksForAnyDot) {
  // ".dbf" is added only when the whole argument holds no dot, folder part included:
  // "../data/sales" and "data.d/sales" stay as given.
  EXPECT_EQ(CompleteTableName("sales"), "sales.dbf");
  EXPECT_EQ(CompleteTableName("sales.txt"), "sales.txt");
  EXPECT_EQ(CompleteTableName("../data/sales"), "../data/sales");
  EXPECT_EQ(CompleteTableName("data.d/sales"), "data.d/sales");
}

TEST_F(StartUpTest, ArgumentWithADotInTheFolderIsOpenedAsGiven) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  testing::WriteTestTable("sub/t.dbf", {{"NAME", 'C', 10}}, {{{"SMITH"}}});
  // "../<dir>/sub/t" holds a dot only in its folder part: no ".dbf" is added,
  // so the file "t" does not exist.
  std::string base = dir_.substr(dir_.rfind('/') + 1);
  HeadlessSession session;
  EXPECT_EQ(session.Run({"../" + base + "/sub/t"}), 1);
  EXPECT_NE(session.screen().line_output().find("doesn't exist"), std::string::npos);

  HeadlessSession opened;
  // No exit status means the session ran until its scripted input ran out, after taking over the
  // screen.
  EXPECT_EQ(opened.Run({"../" + base + "/sub/t.dbf"}), std::nullopt);  // ran until the input ran out
  EXPECT_TRUE(opened.screen().taken_over());
}

TEST_F(StartUpTest, TableTheEngineCannotOpenIsRefusedWithTheReason) {
  // A valid first byte, then a header cut short.
  WriteBytes("damaged.dbf", std::string("\x03\x7C\x01\x1F", 4));
  HeadlessSession session;
  EXPECT_EQ(session.Run({"damaged"}), 1);
  std::vector<std::string> pieces = Pieces(session.screen());
  // Break, " File ", the name, the reason, break: five pieces.
  ASSERT_EQ(pieces.size(), 5u);
  EXPECT_EQ(pieces[1], " File |15/0");
  EXPECT_EQ(pieces[2], "damaged.dbf|10/0");
  // rfind at position 0 is a prefix test, so the reason starts with " can't be opened: ".
  EXPECT_EQ(pieces[3].rfind(" can't be opened: ", 0), 0u) << pieces[3];
  EXPECT_EQ(pieces[3].find("damaged.dbf"), std::string::npos) << "named once: " << pieces[3];
  // Longer than the bare prefix piece, so the engine's reason text is not empty.
  EXPECT_GT(pieces[3].size(), std::string(" can't be opened: |15/0").size());
  ExpectScreenUntouched(session);
}

TEST_F(StartUpTest, TableWithoutReadPermissionIsRefused) {
  testing::WriteTestTable("locked.dbf", {{"NAME", 'C', 10}}, {{{"SMITH"}}});
  // With mode 0 no one but root can read the table; the folder is opened up so another user can
  // still reach it.
  ASSERT_EQ(chmod("locked.dbf", 0), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  // Run as a user without the right to read the file (root reads everything).
  pid_t child = fork();
  // The child reports through its exit status, since a gtest failure inside a forked child would
  // not reach the parent.
  if (child == 0) {
    // Root reads any file, so the child drops to user and group 65534; the group goes first, as a
    // non-root user may not change it afterwards, and status 2 marks a failed switch.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    HeadlessSession session;
    // An unreadable file gets the same refusal as a file that is not a table.
    bool refused =
        session.Run({"locked"}) == 1 &&
        session.screen().line_output() == "\n File locked.dbf isn't a dBase file. Check it out.\n" &&
        !session.screen().taken_over();
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Passes only when the child exited normally with status 0.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(StartUpTest, ScreenTooSmallIsRefusedBeforeTakingItOver) {
  testing::WriteTestTable("t.dbf", {{"NAME", 'C', 10}}, {{{"SMITH"}}});
  // 23 rows is one short of the 80x24 minimum named in the refusal.
  HeadlessSession session(23, 80);
  EXPECT_EQ(session.Run({"t"}), 1);
  EXPECT_NE(session.screen().line_output().find("80x24"), std::string::npos)
      << session.screen().line_output();
  ExpectScreenUntouched(session);
}

}  // namespace
}  // namespace quillon
