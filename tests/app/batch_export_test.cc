// quillon --export without a screen, run in the test's process: each kind
// is what its form writes, byte for byte; --fields, --for and --while
// choose as the forms do; an interrupt or a refusal leaves no file and an
// older one untouched; the progress line is drawn and wiped on a terminal.
#include "app/batch_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/progress_line.h"
#include "platform/engine/ntx/create_index.h"
#include "support/faulty_env.h"
#include "support/file_bytes.h"
#include "support/forwarding_env.h"
#include "support/headless_session.h"
#include "support/table_builder.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using testing::HeadlessSession;
using testing::ReadFile;

// Five records that the exports must each treat in their own way. One memo holds a comma and one
// holds CR LF, both quoted in CSV. Zoe is marked deleted, which is the true after her values. Lina
// has a blank date and a ? logical, and both come out empty in CSV.
std::vector<testing::TestRecord> People() {
  return {{{"Mara", " 41", "19830214", "T", "likes, commas"}},
          {{"Abel", "  7", "20170630", "F", ""}},
          {{"Zoe", " 19", "20050101", "T", "gone"}, true},
          {{"Lina", "  7", "        ", "?", "two\r\nlines"}},
          {{"Bert", " 63", "19610911", "F", ""}}};
}

// Each test runs in a scratch folder holding t.dbf and its memo file t.dbt, built from People with
// NOTE as a memo field. Export reads the members below, so a test sets them before calling it.
class BatchExportTest : public testing::InScratchFolder {
 protected:
  void SetUp() override {
    InScratchFolder::SetUp();
    testing::WriteTestTable(
        "t.dbf", {{"NAME", 'C', 10}, {"AGE", 'N', 3}, {"BORN", 'D', 8}, {"OK", 'L', 1}, {"NOTE", 'M', 10}},
        People());
  }
  // Runs the command line as main() does, standard output into out.bin.
  int Export(const std::vector<std::string>& args) {
    // Cleared first so that each run's expectations see only that run's messages.
    errors_.str("");
    CommandLine line = ParseCommandLine(args);
    // A refused line never reaches the runners. A batch line gets kExitUsage with its refusal as
    // the message, and a screen line gets -1.
    if (line.action == CommandLine::Action::kRefuse) {
      errors_ << line.refusal;
      return line.batch ? kExitUsage : -1;
    }
    auto output = Env::Default()->CreateNew("out.bin");
    // When out.bin cannot be created new, it is removed and created once more; this takes away
    // what an earlier call in the same test left behind.
    if (!output.ok()) fs::remove("out.bin"), output = Env::Default()->CreateNew("out.bin");
    BatchIo io;
    // This is where a test swaps in the failing disk or the ticking clock.
    io.env = env_;
    io.output = output->get();
    io.errors = &errors_;
    io.show_progress = show_progress_;
    // The flag is read through this lambda while the run goes on, so a test sets interrupted_
    // before calling Export.
    io.interrupted = [this] { return interrupted_; };
    // As main() dispatches: --structure lists the table, and any other accepted line exports.
    return line.action == CommandLine::Action::kStructure ? RunStructure(line, io) : RunExport(line, io);
  }
  // Builds byname.ntx on the table's NAME.
  static void BuildNameIndex() {
    // Opens t.dbf, compiles NAME as the key and writes byname.ntx beside it. The ASSERTs stop only
    // this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    Result<std::unique_ptr<Table>> t = Table::Open("t.dbf");
    ASSERT_TRUE(t.ok()) << t.status().message();
    IndexBuildRequest request;
    request.file_name = "byname";
    request.key_text = "NAME";
    Result<Evaluator> key = Compile(**t, "NAME");
    ASSERT_TRUE(key.ok());
    request.key = *key;
    ASSERT_TRUE(CreateIndex(**t, request).ok());
  }
  // Runs the program with the keys of a form.
  void RunForm(const std::string& keys) {
    HeadlessSession session;
    session.screen().Type(keys);
    // nullopt means the session ran until the typed keys ran out, by which time the form has
    // written its file.
    EXPECT_EQ(session.Run({"t"}), std::nullopt);
  }

  std::ostringstream errors_;
  Env* env_ = Env::Default();
  bool show_progress_ = false;
  bool interrupted_ = false;
};

// Each case fills in the on-screen form first, then runs the batch line meant to match it. The two
// outputs must be equal byte for byte.
TEST_F(BatchExportTest, EachKindIsWhatItsFormWrites) {
  struct Case {
    std::string form_keys;
    std::string form_file;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"<F11>SDF<Enter><Enter><Enter><Enter><Enter>Y<PgDn>", "SDF.txt", {"--export", "b.sdf", "t"}},
      {"<F11>DEL<Enter>NAME,AGE<Enter><Enter><Enter>Y<Enter>N<Enter>Y<Enter><Enter>",
       "DEL.txt",
       {"--export", "b.txt", "--fields", "name,age", "t"}},
      {"<F11>COPY<Enter>AGE,  NOTE,NAME<Enter>AGE > 10<Enter><PgDn>",
       "COPY.dbf",
       {"--export", "b.dbf", "--fields", "AGE,  NOTE,NAME", "--for", "AGE > 10", "t"}},
      {"<F9>N<Enter>Y<Enter>LIST<Enter>NAME,BORN,OK<Enter><Enter>AGE > 5<Enter><Enter><Enter><Enter>",
       "LIST.prn",
       {"--export", "b.prn", "--fields", "NAME,BORN,OK", "--while", "AGE > 5", "t"}},
      {"<F6><Enter>", "t.html", {"--export", "b.html", "t"}},
  };
  for (const Case& c : cases) {
    RunForm(c.form_keys);
    ASSERT_TRUE(fs::exists(c.form_file)) << c.form_keys;
    // args[1] is the target in every case, as each line starts with --export and its file.
    const std::string& target = c.args[1];
    EXPECT_EQ(Export(c.args), kExitWritten) << errors_.str();
    EXPECT_EQ(ReadFile(target), ReadFile(c.form_file)) << target;
    // The COPY kind writes a table with the NOTE memo, so its memo file must match too.
    if (c.form_file == "COPY.dbf") {
      EXPECT_EQ(ReadFile("b.dbt"), ReadFile("COPY.dbt"));
    }
  }
}

TEST_F(BatchExportTest, CsvChoosesRecordsAndFieldsAndSaysWhatItWrote) {
  struct Case {
    std::vector<std::string> args;
    std::string csv;
    std::string last_line;
  };
  // Without --deleted, Zoe is left out, giving 4 records. --deleted adds a first column marking
  // her with *. The = forms work as the spaced ones, and --fields sets the column order. AGE < 40
  // keeps Abel and Lina at 7, since Zoe's 19 is on a deleted record. --while OK stops at Abel, the
  // first F, leaving Mara alone and the singular "record".
  const Case cases[] = {
      {{"--export", "a.csv", "t"},
       "NAME,AGE,BORN,OK,NOTE\r\nMara,41,1983-02-14,T,\"likes, commas\"\r\nAbel,7,2017-06-30,F,\r\n"
       "Lina,7,,,\"two\r\nlines\"\r\nBert,63,1961-09-11,F,\r\n",
       "4 records written to a.csv\n"},
      {{"--export", "a.csv", "--deleted", "--fields", "NAME", "t"},
       "deleted,NAME\r\n,Mara\r\n,Abel\r\n*,Zoe\r\n,Lina\r\n,Bert\r\n",
       "5 records written to a.csv\n"},
      {{"--export=a.csv", "--for=AGE < 40", "--fields=age,name", "t"},
       "AGE,NAME\r\n7,Abel\r\n7,Lina\r\n",
       "2 records written to a.csv\n"},
      {{"--export", "a.csv", "--while", "OK", "--fields", "NAME", "t"},
       "NAME\r\nMara\r\n",
       "1 record written to a.csv\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Export(c.args), kExitWritten) << errors_.str();
    EXPECT_EQ(ReadFile("a.csv"), c.csv);
    EXPECT_EQ(errors_.str(), c.last_line);
  }
  // "-" sends the CSV to standard output, which is out.bin here; RECNO() = 2 picks Abel.
  EXPECT_EQ(Export({"--export", "-", "--fields", "NAME", "--for", "RECNO() = 2", "t"}), kExitWritten);
  EXPECT_EQ(ReadFile("out.bin"), "NAME\r\nAbel\r\n");
}

TEST_F(BatchExportTest, AnIndexGivesTheOrderAndIsNeverTheOutput) {
  ASSERT_NO_FATAL_FAILURE(BuildNameIndex());
  const std::string index = ReadFile("byname.ntx");
  // In NAME order Bert (63) comes before Mara (41). Zoe (19) meets AGE > 10 but is deleted, so she
  // is not written.
  EXPECT_EQ(Export({"--index", "byname", "--export", "a.csv", "--fields", "NAME", "--for", "AGE > 10", "t"}),
            kExitWritten)
      << errors_.str();
  EXPECT_EQ(ReadFile("a.csv"), "NAME\r\nBert\r\nMara\r\n");
  EXPECT_EQ(Export({"--index", "byname", "--export", "a.prn", "--fields", "NAME", "t"}), kExitWritten);
  // The listing keeps the deleted Zoe, after Mara in NAME order. The substring skips whatever
  // comes before the column heading.
  EXPECT_EQ(ReadFile("a.prn").substr(ReadFile("a.prn").find("NAME \n")),
            "NAME \nAbel        \nBert        \nLina        \nMara        \nZoe         ");
  // Naming the index itself as the target is a usage error and leaves its bytes as they were.
  EXPECT_EQ(Export({"--index", "byname", "--export", "byname.ntx", "t"}), kExitUsage);
  EXPECT_EQ(ReadFile("byname.ntx"), index);
}

TEST_F(BatchExportTest, RefusalsWriteNothingAndLeaveAnOlderFile) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string told;
  };
  // t.dbt and .ods give no kind to go by, HTML takes no --fields and the listing takes no
  // --deleted. Failures at the table or the index give kExitFailed, and malformed options give
  // kExitUsage. old.csv read as the table holds only "older", so it is not a dBase table.
  const Case cases[] = {
      {{"--export", "old.csv", "nothing"}, kExitFailed, "nothing.dbf: no such file"},
      {{"--export", "old.csv", "old.csv"}, kExitFailed, "not a dBase table"},
      {{"--export", "t.dbf", "t"}, kExitFailed, "The open table cannot be overwritten"},
      {{"--export", "t.dbt", "t"}, kExitUsage, "cannot tell"},
      {{"--export", "old.csv", "--fields", "NAME,NOPE", "t"}, kExitUsage, "no field NOPE"},
      {{"--export", "old.csv", "--for", "AGE +", "t"}, kExitUsage, "--for"},
      {{"--export", "old.csv", "--while", "NAME", "t"}, kExitUsage, "is not a condition"},
      {{"--export", "old.html", "--fields", "NAME", "t"}, kExitUsage, "--fields"},
      {{"--export", "old.prn", "--deleted", "t"}, kExitUsage, "--deleted"},
      {{"--export", "old.ods", "t"}, kExitUsage, "cannot tell"},
      {{"--export", "old.csv", "--index", "none", "t"}, kExitFailed, "none.ntx doesn't exist"},
  };
  // The file must stay "older" after every case, also where it is the target or the table read.
  testing::WriteFile("old.csv", "older");
  const std::string table = ReadFile("t.dbf"), memo = ReadFile("t.dbt");
  for (const Case& c : cases) {
    EXPECT_EQ(Export(c.args), c.status) << c.args[1] << " " << c.told << ": " << errors_.str();
    EXPECT_NE(errors_.str().find(c.told), std::string::npos) << errors_.str();
    EXPECT_EQ(ReadFile("old.csv"), "older");
  }
  EXPECT_EQ(ReadFile("t.dbf"), table);
  EXPECT_EQ(ReadFile("t.dbt"), memo);
  // Refused runs create no file at a new target either.
  EXPECT_FALSE(fs::exists("old.html") || fs::exists("old.prn") || fs::exists("old.ods"));
}

// In record order and in an index's order, which the writers read another
// way.
TEST_F(BatchExportTest, AnInterruptLeavesNoFileOfAnyKindAndTheOlderOneWhole) {
  ASSERT_NO_FATAL_FAILURE(BuildNameIndex());
  // Set before any run, so every export is stopped. The older target must survive whole for each
  // kind in both orders.
  interrupted_ = true;
  for (const std::vector<std::string>& order :
       {std::vector<std::string>{}, std::vector<std::string>{"--index", "byname"}}) {
    for (std::string target : {"x.csv", "x.txt", "x.sdf", "x.dbf", "x.html", "x.prn"}) {
      testing::WriteFile(target, "older");
      std::vector<std::string> args = order;
      args.insert(args.end(), {"--export", target, "t"});
      EXPECT_EQ(Export(args), kExitFailed) << target;
      EXPECT_EQ(errors_.str(), "quillon: interrupted: nothing written to " + target + ".\n");
      EXPECT_EQ(ReadFile(target), "older") << target << " " << order.size();
    }
  }
  size_t files = 0;
  // Counting the folder shows that no stopped export left a temporary or partial file behind.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(".")) ++files;
  EXPECT_EQ(files, 10u);  // t.dbf, t.dbt, byname.ntx, out.bin and the six older files
}

TEST_F(BatchExportTest, AFailedWriteLeavesNoFileOfAnyKindAndTheOlderOneWhole) {
  for (std::string target : {"x.csv", "x.txt", "x.sdf", "x.dbf", "x.html", "x.prn"}) {
    testing::FaultyEnv full_disk;
    // A new faulty environment for each kind, set with writes_until_failure 0 and partial_bytes
    // 10. Whatever the writer has put down, the target must keep its older bytes.
    full_disk.writes_until_failure = 0;
    full_disk.partial_bytes = 10;
    env_ = &full_disk;
    testing::WriteFile(target, "older");
    EXPECT_EQ(Export({"--export", target, "t"}), kExitFailed) << target;
    EXPECT_NE(errors_.str().find("written to " + target), std::string::npos) << errors_.str();
    // The message starts with "quillon: ", names the target and gives the reason.
    EXPECT_EQ(errors_.str().rfind("quillon: ", 0), 0u) << errors_.str();
    EXPECT_NE(errors_.str().find("disk full"), std::string::npos) << errors_.str();  // the reason
    EXPECT_EQ(ReadFile(target), "older") << target;
  }
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(".")) ++files;
  // Nine here, since no index is built in this test.
  EXPECT_EQ(files, 9u);  // t.dbf, t.dbt, out.bin and the six older files
}

// t.dbf anew with 9000 records of AGE 1, enough for the progress line.
void WriteManyRecords() {
  // Every record has AGE 1, so --for AGE > 5 later picks none while the pass still goes through
  // all 9000.
  std::vector<testing::TestRecord> many(9000, testing::TestRecord{{"x", "  1", "", "T", ""}});
  testing::WriteTestTable(
      "t.dbf", {{"NAME", 'C', 10}, {"AGE", 'N', 3}, {"BORN", 'D', 8}, {"OK", 'L', 1}, {"NOTE", 'M', 10}},
      many);
}

// A clock that moves on 150 ms each time it is read.
class TickingEnv : public testing::ForwardingEnv {
 public:
  // Each reading advances the clock by 150 ms, so time seems to pass between any two readings
  // whatever the real speed.
  std::chrono::steady_clock::time_point Now() override { return now_ += std::chrono::milliseconds(150); }

 private:
  std::chrono::steady_clock::time_point now_{};
};

TEST_F(BatchExportTest, TheProgressLineIsDrawnAndWipedOnATerminal) {
  WriteManyRecords();
  TickingEnv ticking;
  env_ = &ticking;
  EXPECT_EQ(Export({"--export", "a.csv", "t"}), kExitWritten);
  EXPECT_EQ(errors_.str(), "9000 records written to a.csv\n");  // not on a terminal: nothing else
  show_progress_ = true;
  EXPECT_EQ(Export({"--export", "a.csv", "t"}), kExitWritten);
  const std::string shown = errors_.str();
  // 4096 of 9000 is 45.5%, shown as 45, and 8192 gives 91, so the share is cut down, not rounded.
  // Only the start is checked, because the rate after it depends on the ticking clock.
  EXPECT_EQ(shown.rfind("\r  4096 records  45%", 0), 0u) << shown;
  EXPECT_NE(shown.find("\r  8192 records  91%"), std::string::npos) << shown;
  // Wiped with blanks before the last line.
  const std::string tail = "\r9000 records written to a.csv\n";
  ASSERT_GT(shown.size(), tail.size());
  EXPECT_EQ(shown.substr(shown.size() - tail.size()), tail);
  const size_t wipe_end = shown.size() - tail.size();
  // The wipe runs from just after the carriage return before the tail up to the tail's own
  // carriage return.
  const size_t wipe_start = shown.rfind('\r', wipe_end - 1) + 1;
  const std::string wipe = shown.substr(wipe_start, wipe_end - wipe_start);
  EXPECT_FALSE(wipe.empty());
  EXPECT_EQ(wipe.find_first_not_of(' '), std::string::npos) << wipe;
}

// A FOR condition that picks few records still shows how far the pass has
// come through the table, for every kind that can take one.
TEST_F(BatchExportTest, TheProgressLineCountsTheRecordsGoneThroughWhenForPicksFew) {
  WriteManyRecords();
  TickingEnv ticking;
  env_ = &ticking;
  show_progress_ = true;
  // HTML is not among these, as it takes no FOR condition.
  for (std::string target : {"a.csv", "a.txt", "a.sdf", "a.dbf", "a.prn"}) {
    errors_.str("");
    EXPECT_EQ(Export({"--export", target, "--for", "AGE > 5", "t"}), kExitWritten) << target;
    const std::string shown = errors_.str();
    EXPECT_EQ(shown.rfind("\r  4096 records  45%", 0), 0u) << target << ": " << shown;
    EXPECT_NE(shown.find("\r  8192 records  91%"), std::string::npos) << target << ": " << shown;
    // No record meets the condition, yet the line still reached 8192.
    const std::string tail = "\r0 records written to " + target + "\n";
    ASSERT_GT(shown.size(), tail.size()) << target;
    EXPECT_EQ(shown.substr(shown.size() - tail.size()), tail) << target;
  }
}

TEST(ProgressLineTest, TextTellsRecordsShareAndRate) {
  // 250000 of 1000000 in 0.5 s gives 25% at 500000 records a second. With a total and a time of 0,
  // only the count is shown. 12 of 10 shows 100%, not 120%, and 12 in 2 s gives 6 a second.
  EXPECT_EQ(ProgressLine::Text(250000, 1000000, 0.5), "  250000 records  25%  500000 records/s");
  EXPECT_EQ(ProgressLine::Text(7, 0, 0), "  7 records");
  EXPECT_EQ(ProgressLine::Text(12, 10, 2), "  12 records  100%  6 records/s");
}

TEST_F(BatchExportTest, StructureListsTheFactsAndTheFields) {
  EXPECT_EQ(Export({"--structure", "t"}), kExitWritten);
  const std::string text = ReadFile("out.bin");
  // Only the part before the update date is compared exactly, as that date depends on when the
  // table was written.
  EXPECT_EQ(text.substr(0, text.find("last update")), "file: t.dbf\nversion: 0x83\n");
  // 193 header bytes are 32, plus five 32-byte field descriptors, plus one terminator: 32 + 160 +
  // 1. The 33 record bytes are the deletion flag plus 10 + 3 + 8 + 1 + 10.
  EXPECT_NE(text.find("records: 5\nheader bytes: 193\nrecord bytes: 33\n"), std::string::npos) << text;
  EXPECT_NE(
      text.find("\n\nNAME       C  10  0\nAGE        N   3  0\nBORN       D   8  0\nOK         L   1  0\n"
                "NOTE       M  10  0\n"),
      std::string::npos)
      << text;
}

// A damaged type byte, a control byte or a NUL, never reaches the
// terminal: it reads as "?".
TEST_F(BatchExportTest, StructureShowsAnUnprintableTypeAsAQuestionMark) {
  // The two odd type bytes are written straight into the field descriptors.
  testing::WriteTestTable("odd.dbf", {{"NAME", 'C', 4}, {"CTRL", '\x16', 2}, {"NUL", '\0', 2}},
                          {{{"ab", "xy", "zz"}}});
  EXPECT_EQ(Export({"--structure", "odd"}), kExitWritten) << errors_.str();
  const std::string text = ReadFile("out.bin");
  EXPECT_NE(text.find("\nNAME       C   4  0\nCTRL       ?   2  0\nNUL        ?   2  0\n"), std::string::npos)
      << text;
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

TEST(BatchOptionsTest, EveryOptionIsInTheHelpAndTheManual) {
  testing::HeadlessSession session;
  EXPECT_EQ(session.Run({"--help"}), 0);
  const std::string help = session.screen().line_output();
  const std::string manual = testing::ReadFile(testing::SourceDir() + "/doc/quillon.1");
  for (std::string option : {"--export", "--fields", "--for", "--while", "--deleted", "--structure"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
    // The manual writes each leading hyphen as backslash-hyphen.
    std::string in_manual = "\\-\\-" + option.substr(2);
    EXPECT_NE(manual.find(".B" + std::string(option == "--deleted" || option == "--structure" ? " " : "I ") +
                          in_manual),
              std::string::npos)
        << option;
  }
}

}  // namespace
}  // namespace quillon
