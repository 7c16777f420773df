/*
 * Checks OutputSwitches over a Console whose headless back end lets the test read screen rows. It
 * covers how each value type becomes standard text, how values reach a printer file or a spooler
 * command, and how file and spooler failures come back as Status codes. A print target is set with
 * SetPrinterFile or SetSpooler, and output flows to it while SetPrinter(true) holds. The file is
 * finished, or the spooler fed, when the printer is switched off or the file cleared.
 */
#include "platform/console/output_switches.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/console/headless_backend.h"
#include "support/file_bytes.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::ReadFile;

bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

class OutputSwitchesTest : public ::testing::Test {
 protected:
  // The raw pointer is taken before the back end moves into the Console, which owns it from then
  // on; output_ is declared after console_, so it is destroyed first.
  OutputSwitchesTest() {
    auto backend = std::make_unique<HeadlessBackend>();
    headless_ = backend.get();
    console_ = std::make_unique<Console>(std::move(backend));
    EXPECT_TRUE(console_->TakeOver().ok());
    output_ = std::make_unique<OutputSwitches>(*console_);
    dir_ = testing::ScratchDir();
  }
  // A stand-in spooler: copies its input to a file, or fails like lp does
  // without a printer.
  std::string FakeSpooler(bool fails) {
    std::string script = dir_ + (fails ? "/lp-failing" : "/lp-fake");
    std::ofstream out(script);
    if (fails) {
      // The failing script reads all its input, then writes its error to stderr and exits 1.
      out << "#!/bin/sh\ncat > /dev/null\necho 'lp: Error - No default destination.' >&2\nexit 1\n";
    } else {
      // The working script answers on stdout, which must never reach the screen, then copies its
      // input to spooled.txt.
      out << "#!/bin/sh\necho 'request id is fake-1' \ncat > " << dir_ << "/spooled.txt\n";
    }
    out.close();
    ::chmod(script.c_str(), 0755);
    return script;
  }

  HeadlessBackend* headless_;
  std::unique_ptr<Console> console_;
  std::unique_ptr<OutputSwitches> output_;
  std::string dir_;
};

// Numeric(3.5, 6, 2) is padded to width 6 with two decimals, and a bare Numeric(42) to width 10.
// The date follows the date_format set above, day first. A memo's CR LF becomes two blanks.
TEST_F(OutputSwitchesTest, StandardTextOfEachType) {
  console_->settings().date_format = "dd-mm-yyyy";
  EXPECT_EQ(output_->StandardText(Value::Character("ab  ")), "ab  ");
  EXPECT_EQ(output_->StandardText(Value::Numeric(3.5, 6, 2)), "  3.50");
  EXPECT_EQ(output_->StandardText(Value::Numeric(42)), "        42");
  EXPECT_EQ(output_->StandardText(Value::OfDate(*Date::FromYmd(2020, 1, 2))), "02-01-2020");
  EXPECT_EQ(output_->StandardText(Value::Logical(true)), ".T.");
  EXPECT_EQ(output_->StandardText(Value::Logical(false)), ".F.");
  EXPECT_EQ(output_->StandardText(Value::Memo("line 1\r\nline 2")), "line 1  line 2");
  EXPECT_EQ(output_->StandardText(Value::UnreadableMemo()), "<Unreadable memo>");
  EXPECT_EQ(output_->StandardText(Value::Undefined()), "NIL");
}

// Each call with a line break starts with "\n", and calls without one add no separator between
// calls. "ROSSI" plus a blank plus "" gives "ROSSI ", then "  7" plus a blank gives "ROSSI   7 ".
// The old content must be gone, because the file is opened afresh.
TEST_F(OutputSwitchesTest, PrintsToANewFileWithOneBlankBetweenValues) {
  std::string path = dir_ + "/LIST.prn";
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
  EXPECT_TRUE(output_->SetPrinterFile("").ok());
  EXPECT_EQ(ReadFile(path), "\n\f\nPag.  1\nROSSI   7 ");
  EXPECT_EQ(headless_->RowText(1).substr(0, 11), "not printed");  // only the screen got it
}

// Code page 437 text is written as UTF-8; the escape byte is printed as a glyph, while the form
// feed passes through unchanged.
TEST_F(OutputSwitchesTest, PrintedTextIsUtf8AndFreeOfControlCharacters) {
  std::string path = dir_ + "/codes.prn";
  console_->SetTextCodePage(CodePage{437});
  ASSERT_TRUE(output_->SetPrinterFile(path).ok());
  ASSERT_TRUE(output_->SetPrinter(true).ok());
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

TEST_F(OutputSwitchesTest, FileErrorsReachTheCaller) {
  EXPECT_EQ(output_->SetPrinterFile(dir_ + "/no/such/dir/x.prn").code(), Status::Code::kIOError);
  // A full disk shows when the file is finished.
  ASSERT_TRUE(output_->SetPrinterFile("/dev/full").ok());
  ASSERT_TRUE(output_->SetPrinter(true).ok());
  output_->WriteValues({Value::Character(std::string(100, 'x'))}, true);
  // /dev/full opens but fails on write, so the error may come from switching the printer off or
  // from clearing the file. Either way the message must name the path.
  Status status = output_->SetPrinter(false);
  if (status.ok()) status = output_->SetPrinterFile("");
  EXPECT_EQ(status.code(), Status::Code::kIOError);
  EXPECT_NE(status.message().find("/dev/full"), std::string::npos);
}

TEST_F(OutputSwitchesTest, ThePrinterDeviceIsTheSpooler) {
  output_->SetSpooler({FakeSpooler(false)});
  ASSERT_TRUE(output_->SetPrinter(true).ok());
  output_->WriteValues({Value::Character("first line")}, true);
  output_->WriteValues({Value::Numeric(5, 2, 0)}, true);
  EXPECT_FALSE(Exists(dir_ + "/spooled.txt"));  // fed only when switched off
  ASSERT_TRUE(output_->SetPrinter(false).ok());
  // Numeric(5, 2, 0) is " 5", and each line-break call starts with "\n", so the spooler gets
  // "\nfirst line\n 5".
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
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  std::string line = ReadFile(dir_ + "/mask.txt");
  ASSERT_EQ(line.rfind("SigBlk:", 0), 0u) << line;
  // substr(7) skips "SigBlk:"; the rest is a hex mask in which signal n is bit n - 1.
  unsigned long long blocked = std::stoull(line.substr(7), nullptr, 16);
  EXPECT_EQ(blocked & (1ull << (SIGTSTP - 1)), 0u) << line;
}

TEST_F(OutputSwitchesTest, NoSpoolerOrAFailingOneIsReported) {
  // A command that does not exist fails at switch-on with kNotFound and leaves the printer off. A
  // spooler that exits non-zero is only noticed at switch-off, with its stderr text in the
  // message.
  output_->SetSpooler({dir_ + "/not-installed-lp"});
  Status missing = output_->SetPrinter(true);
  EXPECT_EQ(missing.code(), Status::Code::kNotFound);
  EXPECT_FALSE(output_->printer());
  output_->SetSpooler({FakeSpooler(true)});
  ASSERT_TRUE(output_->SetPrinter(true).ok());
  output_->WriteValues({Value::Character("x")}, true);
  Status refused = output_->SetPrinter(false);
  EXPECT_EQ(refused.code(), Status::Code::kIOError);
  EXPECT_NE(refused.message().find("No default destination"), std::string::npos) << refused.message();
}

// A line break from row 23 writes on row 24, and the next break scrolls "one" up a row. A call
// without a break continues right after ".T.", with no blank.
TEST_F(OutputSwitchesTest, ScreenOutputScrollsAtTheBottom) {
  console_->SetPos(23, 0);
  output_->WriteValues({Value::Character("one")}, true);
  EXPECT_EQ(headless_->RowText(24).substr(0, 3), "one");
  output_->WriteValues({Value::Character("two"), Value::Logical(true)}, true);
  EXPECT_EQ(headless_->RowText(23).substr(0, 3), "one");
  EXPECT_EQ(headless_->RowText(24).substr(0, 8), "two .T. ");
  output_->WriteValues({Value::Character("!")}, false);
  EXPECT_EQ(headless_->RowText(24).substr(0, 8), "two .T.!");
}

// Only a name with no extension gets ".prn"; the dots of "../" do not count as one, and an empty
// name stays empty.
TEST(PrintFileNameTest, AddsTheExtensionWhenThereIsNone) {
  EXPECT_EQ(OutputSwitches::PrintFileName("LIST"), "LIST.prn");
  EXPECT_EQ(OutputSwitches::PrintFileName("LIST.TXT"), "LIST.TXT");
  EXPECT_EQ(OutputSwitches::PrintFileName("../out/LIST"), "../out/LIST.prn");
  EXPECT_EQ(OutputSwitches::PrintFileName(""), "");
}

}  // namespace
}  // namespace quillon
