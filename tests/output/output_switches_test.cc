/*
 * Tests how OutputSwitches routes written values to the screen, to a print file and to a spooler
 * program, and how it reports and recovers from failures. Each fixture test starts from a headless
 * console the test has taken over and a fresh scratch folder. It uses the call order
 * SetPrinterFile or SetSpooler, then SetPrinter(true), then WriteValues, then SetPrinter(false).
 * For a spooler, PrintJob comes last and is the step that actually runs the program. The file,
 * clock and spooler fakes let the tests force a full disk, a never-ending spooler and links
 * planted in the folder.
 */
#include "output/output_switches.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/console/headless_backend.h"
#include "support/endless_spooler.h"
#include "support/fake_clock_env.h"
#include "support/faulty_env.h"
#include "support/file_bytes.h"
#include "support/folder_traps.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::ReadFile;

// Uses stat, which follows links, so a dangling link counts as absent.
bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

class OutputSwitchesTest : public ::testing::Test {
 protected:
  OutputSwitchesTest() {
    auto backend = std::make_unique<HeadlessBackend>();
    // Keeps a non-owning pointer before the backend moves into the Console, which then owns it; it
    // stays valid while console_ lives.
    headless_ = backend.get();
    console_ = std::make_unique<Console>(std::move(backend));
    EXPECT_TRUE(console_->TakeOver().ok());
    dir_ = testing::ScratchDir();
    output_ = std::make_unique<OutputSwitches>(*console_, Env::Default());
    // Refused spooler jobs are saved under this name, or under a numbered variant when that name
    // is taken.
    output_->KeepRefusedJobAt(dir_ + "/unprinted.prn");
  }
  // A stand-in spooler: copies its input to a file, or fails like lp does
  // without a printer.
  std::string FakeSpooler(bool fails) {
    std::string script = dir_ + (fails ? "/lp-failing" : "/lp-fake");
    std::ofstream out(script);
    if (fails) {
      // Reads all of its input before failing, so the writer never meets a closed pipe; the
      // message goes to stderr.
      out << "#!/bin/sh\ncat > /dev/null\necho 'lp: Error - No default destination.' >&2\nexit 1\n";
    } else {
      // The "request id" line goes to stdout; ThePrinterDeviceIsTheSpooler checks that it never
      // shows on screen.
      out << "#!/bin/sh\necho 'request id is fake-1' \ncat > " << dir_ << "/spooled.txt\n";
    }
    // Closes the file first so the script is complete on disk before it is made executable and
    // run.
    out.close();
    ::chmod(script.c_str(), 0755);
    return script;
  }

  HeadlessBackend* headless_;
  std::unique_ptr<Console> console_;
  // Declared after console_, so it is destroyed before the console it was built from.
  std::unique_ptr<OutputSwitches> output_;
  std::string dir_;
};

TEST_F(OutputSwitchesTest, StandardTextOfEachType) {
  console_->settings().date_format = "dd-mm-yyyy";
  EXPECT_EQ(output_->StandardText(Value::Character("ab  ")), "ab  ");
  // Width 6 with 2 decimals gives "  3.50"; Numeric(42) without a width pads to 10 characters.
  EXPECT_EQ(output_->StandardText(Value::Numeric(3.5, 6, 2)), "  3.50");
  EXPECT_EQ(output_->StandardText(Value::Numeric(42)), "        42");
  EXPECT_EQ(output_->StandardText(Value::OfDate(*Date::FromYmd(2020, 1, 2))), "02-01-2020");
  EXPECT_EQ(output_->StandardText(Value::Logical(true)), ".T.");
  EXPECT_EQ(output_->StandardText(Value::Logical(false)), ".F.");
  // The CR and the LF each become one blank, so the memo stays on one line.
  EXPECT_EQ(output_->StandardText(Value::Memo("line 1\r\nline 2")), "line 1  line 2");
  EXPECT_EQ(output_->StandardText(Value::UnreadableMemo()), "<Unreadable memo>");
  EXPECT_EQ(output_->StandardText(Value::Undefined()), "NIL");
}

// The expected file shows the rule: a call with the newline flag writes the newline before its
// values, blanks separate values inside one call, and nothing separates two calls. So ROSSI plus
// an empty string gives "ROSSI ", then "  7" plus an empty string gives "  7 ", joined as "ROSSI
// 7 ".
TEST_F(OutputSwitchesTest, PrintsToANewFileWithOneBlankBetweenValues) {
  std::string path = dir_ + "/LIST.prn";
  // Old content that must be replaced, not appended to.
  std::ofstream(path) << "old content that must go";
  ASSERT_TRUE(output_->SetPrinterFile(path).ok());
  ASSERT_TRUE(output_->SetPrinter(true).ok());
  output_->SetScreen(false);
  output_->WriteValues({Value::Character("\f")}, true);
  output_->WriteValues({Value::Character("Pag.  1")}, true);
  output_->WriteValues({}, true);
  output_->WriteValues({Value::Character("ROSSI"), Value::Character("")}, false);
  output_->WriteValues({Value::Numeric(7, 3, 0), Value::Character("")}, false);
  output_->SetScreen(true);
  EXPECT_TRUE(output_->SetPrinter(false).ok());
  output_->WriteValues({Value::Character("not printed")}, true);
  // An empty name closes the print file, so the file is complete before it is read.
  EXPECT_TRUE(output_->SetPrinterFile("").ok());
  EXPECT_EQ(ReadFile(path), "\n\f\nPag.  1\nROSSI   7 ");
  EXPECT_EQ(headless_->RowText(1).substr(0, 11), "not printed");  // only the screen got it
}

TEST_F(OutputSwitchesTest, PrintedTextIsUtf8AndFreeOfControlCharacters) {
  std::string path = dir_ + "/codes.prn";
  console_->SetTextCodePage(CodePage{437});
  ASSERT_TRUE(output_->SetPrinterFile(path).ok());
  ASSERT_TRUE(output_->SetPrinter(true).ok());
  // Under page 437, the page byte must come out as its UTF-8 glyph and the escape as a visible
  // arrow, so the file holds no raw control byte.
  output_->WriteValues({Value::Character("Z\x81rich\x1b[2J\f")}, false);
  ASSERT_TRUE(output_->SetPrinter(false).ok());
  ASSERT_TRUE(output_->SetPrinterFile("").ok());
  EXPECT_EQ(ReadFile(path), "Zürich←[2J\f");
}

TEST_F(OutputSwitchesTest, NothingPrintedLeavesAnEmptyFile) {
  std::string path = dir_ + "/empty.prn";
  ASSERT_TRUE(output_->SetPrinterFile(path).ok());
  ASSERT_TRUE(output_->SetPrinter(true).ok());
  ASSERT_TRUE(output_->SetPrinter(false).ok());
  ASSERT_TRUE(output_->SetPrinterFile("").ok());
  EXPECT_TRUE(Exists(path));
  EXPECT_EQ(ReadFile(path), "");
}

TEST_F(OutputSwitchesTest, FileErrorsReachTheCallerNamingThePrintFile) {
  // A missing directory fails at once, when the file is set.
  EXPECT_EQ(output_->SetPrinterFile(dir_ + "/no/such/dir/x.prn").code(), Status::Code::kIOError);
  // A full disk shows when the file is finished, and leaves no file.
  testing::FaultyEnv env;
  // Every write fails, with at most 10 bytes written, so the failure shows only when
  // SetPrinter(false) finishes the file.
  env.writes_until_failure = 0;
  env.partial_bytes = 10;
  OutputSwitches out(*console_, &env);
  const std::string path = dir_ + "/full.prn";
  ASSERT_TRUE(out.SetPrinterFile(path).ok());
  ASSERT_TRUE(out.SetPrinter(true).ok());
  out.WriteValues({Value::Character(std::string(100, 'x'))}, true);
  Status status = out.SetPrinter(false);
  EXPECT_EQ(status.code(), Status::Code::kIOError);
  // rfind with position 0 tests that the message starts with the path.
  EXPECT_EQ(status.message().rfind(path + ": cannot be written: disk full", 0), 0u) << status.message();
  // The folder is empty: neither a partial print file nor a temporary one is left.
  EXPECT_EQ(testing::FolderNames(dir_), std::set<std::string>{});
}

TEST_F(OutputSwitchesTest, ThePrinterDeviceIsTheSpooler) {
  output_->SetSpooler({FakeSpooler(false)});
  ASSERT_TRUE(output_->SetPrinter(true).ok());
  output_->WriteValues({Value::Character("first line")}, true);
  output_->WriteValues({Value::Numeric(5, 2, 0)}, true);
  ASSERT_TRUE(output_->SetPrinter(false).ok());
  // SetPrinter(false) only ends the listing; the spooler runs in PrintJob.
  EXPECT_FALSE(Exists(dir_ + "/spooled.txt"));  // fed only when handed over
  ASSERT_TRUE(output_->PrintJob({}).ok());
  // Numeric(5, 2, 0) is 2 wide, hence " 5".
  EXPECT_EQ(ReadFile(dir_ + "/spooled.txt"), "\nfirst line\n 5");
  // The spooler's chatter never reaches the screen.
  for (int row = 0; row <= console_->MaxRow(); ++row) {
    EXPECT_EQ(headless_->RowText(row).find("request id"), std::string::npos);
  }
}

TEST_F(OutputSwitchesTest, TheSpoolerDoesNotInheritABlockedStop) {
  // The terminal keeps SIGTSTP blocked while it holds the screen.
  sigset_t only_stop, before;
  sigemptyset(&only_stop);
  sigaddset(&only_stop, SIGTSTP);
  ::sigprocmask(SIG_BLOCK, &only_stop, &before);
  // Not a shell script: the shell would clear its mask itself.
  output_->SetSpooler({"awk", "/^SigBlk/ { print > \"" + dir_ + "/mask.txt\" }", "/proc/self/status"});
  ASSERT_TRUE(output_->SetPrinter(true).ok());
  output_->WriteValues({Value::Character("x")}, true);
  ASSERT_TRUE(output_->SetPrinter(false).ok());
  ASSERT_TRUE(output_->PrintJob({}).ok());
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  std::string line = ReadFile(dir_ + "/mask.txt");
  ASSERT_EQ(line.rfind("SigBlk:", 0), 0u) << line;
  // Skips "SigBlk:"; stoull skips the whitespace that follows and reads the hexadecimal mask, in
  // which signal n is bit n-1.
  unsigned long long blocked = std::stoull(line.substr(7), nullptr, 16);
  EXPECT_EQ(blocked & (1ull << (SIGTSTP - 1)), 0u) << line;
}

TEST_F(OutputSwitchesTest, NoSpoolerOrAFailingOneIsReported) {
  output_->SetSpooler({dir_ + "/not-installed-lp"});
  Status missing = output_->SetPrinter(true);
  // A spooler that cannot be found is reported when printing is switched on, and the printer stays
  // off.
  EXPECT_EQ(missing.code(), Status::Code::kNotFound);
  EXPECT_FALSE(output_->printer());
  output_->SetSpooler({FakeSpooler(true)});
  ASSERT_TRUE(output_->SetPrinter(true).ok());
  output_->WriteValues({Value::Character("x")}, true);
  ASSERT_TRUE(output_->SetPrinter(false).ok());
  Status refused = output_->PrintJob({});
  EXPECT_EQ(refused.code(), Status::Code::kIOError);
  // The spooler's stderr text is carried in the status message.
  EXPECT_NE(refused.message().find("No default destination"), std::string::npos) << refused.message();
}

TEST_F(OutputSwitchesTest, ScreenOutputScrollsAtTheBottom) {
  // The cursor starts one row above the bottom row, so the first newline reaches row 24 and the
  // next one scrolls.
  console_->SetPos(23, 0);
  output_->WriteValues({Value::Character("one")}, true);
  EXPECT_EQ(headless_->RowText(24).substr(0, 3), "one");
  output_->WriteValues({Value::Character("two"), Value::Logical(true)}, true);
  EXPECT_EQ(headless_->RowText(23).substr(0, 3), "one");
  // The eighth character is an empty cell: the cursor rests right after ".T.", which is why "!"
  // lands there next.
  EXPECT_EQ(headless_->RowText(24).substr(0, 8), "two .T. ");
  output_->WriteValues({Value::Character("!")}, false);
  EXPECT_EQ(headless_->RowText(24).substr(0, 8), "two .T.!");
}

TEST_F(OutputSwitchesTest, ASpoolerThatNeverEndsIsStoppedAtTheLimitOrOnCancelAndTheListingKept) {
  struct Case {
    const char* name;
    bool cancel;  // else the limit passes
    std::string said;
  };
  for (const Case& c : {Case{"limit", false, "did not finish within 30 seconds"},
                        Case{"cancel", true, "wait for the print spooler was cancelled"}}) {
    const std::string dir = testing::ScratchDir();
    testing::FakeClockEnv env;
    pid_t spooler = 0;
    // Records the spooler's PID at the first pause, once the program has surely started.
    env.on_pause = [&] {
      if (spooler == 0) spooler = testing::EndlessSpoolerPid(dir);
    };
    OutputSwitches out(*console_, &env);
    out.KeepRefusedJobAt(dir + "/unprinted.prn");
    out.SetSpooler({testing::EndlessSpooler(dir)});
    out.SetScreen(false);
    ASSERT_TRUE(out.SetPrinter(true).ok());
    out.WriteValues({Value::Character("kept listing")}, true);
    ASSERT_TRUE(out.SetPrinter(false).ok());
    SpoolerWait wait;
    wait.limit = std::chrono::seconds(30);
    int asked = 0;
    // The third ask returns true. The cancel case therefore expects 2 pauses: ask, pause, ask,
    // pause, ask, then cancel.
    wait.cancelled = [&] { return c.cancel && ++asked > 2; };
    const Status status = out.PrintJob(wait);
    EXPECT_EQ(status.code(), Status::Code::kIOError) << c.name;
    EXPECT_NE(status.message().find(c.said), std::string::npos) << status.message();
    EXPECT_NE(status.message().find("The listing is kept in " + dir + "/unprinted.prn."), std::string::npos)
        << status.message();
    EXPECT_EQ(ReadFile(dir + "/unprinted.prn"), "\nkept listing") << c.name;
    // The spooler is gone, not left running or unreaped.
    ASSERT_GT(spooler, 0) << c.name;
    // ESRCH means the process was killed and also reaped; a zombie that was not reaped would still
    // answer kill.
    EXPECT_TRUE(::kill(spooler, 0) != 0 && errno == ESRCH) << c.name;
    // Without cancelling, the 30-second limit is expected to take 600 pauses of the fake clock.
    EXPECT_EQ(env.pauses, c.cancel ? 2 : 600) << c.name;
    // Only the spooler's own files and the kept listing remain; no temporary file is left.
    EXPECT_EQ(testing::FolderNames(dir),
              (std::set<std::string>{"lp-endless", "spooler.pid", "unprinted.prn"}));
  }
}

TEST_F(OutputSwitchesTest, ARefusedJobIsKeptUnderAFreeNameWhateverTheCount) {
  std::ofstream(dir_ + "/unprinted.prn") << "first";
  // Fills unprinted.prn and unprinted-2 through unprinted-150, so 151 is the first free name.
  for (int n = 2; n <= 150; ++n) std::ofstream(dir_ + "/unprinted-" + std::to_string(n) + ".prn") << n;
  output_->SetSpooler({FakeSpooler(true)});
  output_->SetScreen(false);
  ASSERT_TRUE(output_->SetPrinter(true).ok());
  output_->WriteValues({Value::Character("the listing")}, true);
  ASSERT_TRUE(output_->SetPrinter(false).ok());
  const Status status = output_->PrintJob({});
  EXPECT_NE(status.message().find("The listing is kept in " + dir_ + "/unprinted-151.prn."),
            std::string::npos)
      << status.message();
  EXPECT_EQ(ReadFile(dir_ + "/unprinted-151.prn"), "\nthe listing");
  // Files that already existed keep their content.
  EXPECT_EQ(ReadFile(dir_ + "/unprinted.prn"), "first");
  EXPECT_EQ(ReadFile(dir_ + "/unprinted-150.prn"), "150");
}

// Another user of the folder plants links where the print file and the
// job are written: nothing is written through them.
TEST_F(OutputSwitchesTest, PlantedLinksAreNeverWrittenThrough) {
  const std::string bait = testing::ScratchDir();
  testing::PlantedLinks file(dir_ + "/LIST.prn", bait);
  testing::PlantedLinks job(dir_ + "/unprinted.prn", bait);
  output_->SetScreen(false);
  ASSERT_TRUE(output_->SetPrinterFile(file.final_path).ok());
  ASSERT_TRUE(output_->SetPrinter(true).ok());
  output_->WriteValues({Value::Character("to the file")}, true);
  ASSERT_TRUE(output_->SetPrinter(false).ok());
  ASSERT_TRUE(output_->SetPrinterFile("").ok());
  // The link at the final name was replaced by a regular file, not written through.
  EXPECT_TRUE(testing::IsRegularFile(file.final_path));
  EXPECT_EQ(ReadFile(file.final_path), "\nto the file");

  output_->SetSpooler({FakeSpooler(true)});
  ASSERT_TRUE(output_->SetPrinter(true).ok());
  output_->WriteValues({Value::Character("to the spooler")}, true);
  ASSERT_TRUE(output_->SetPrinter(false).ok());
  const Status refused = output_->PrintJob({});
  // The name held by the link counts as taken.
  EXPECT_NE(refused.message().find("kept in " + dir_ + "/unprinted-2.prn."), std::string::npos)
      << refused.message();
  EXPECT_EQ(ReadFile(dir_ + "/unprinted-2.prn"), "\nto the spooler");
  EXPECT_TRUE(testing::IsLink(job.final_path));
  EXPECT_TRUE(file.TargetsUntouched());
  EXPECT_TRUE(job.TargetsUntouched());
  for (const std::string& name : testing::FolderNames(dir_)) {
    // Any ".tmp" name still in the folder is one of the planted links.
    EXPECT_TRUE(name.find(".tmp") == std::string::npos || testing::IsLink(dir_ + "/" + name)) << name;
  }
}

TEST(PrintFileNameTest, AddsTheExtensionWhenThereIsNone) {
  EXPECT_EQ(OutputSwitches::PrintFileName("LIST"), "LIST.prn");
  EXPECT_EQ(OutputSwitches::PrintFileName("LIST.TXT"), "LIST.TXT");
  EXPECT_EQ(OutputSwitches::PrintFileName("../out/LIST"), "../out/LIST.prn");
  // An empty name stays empty and gains no extension.
  EXPECT_EQ(OutputSwitches::PrintFileName(""), "");
}

}  // namespace
}  // namespace quillon
