// quillon --export and --structure as scripts run them: the real program,
// its exit statuses, CSV on standard output, a refusal while another
// process holds the file lock, and CSV read back by Python's csv module
// with the values python3-dbfread reads from the same tables.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/table.h"
#include "support/file_bytes.h"
#include "support/run_command.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::RunCommand;

std::string Quillon() { return testing::BinaryDir() + "/quillon"; }

class ExportProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::ScratchDir();
    testing::WriteTestTable(dir_ + "/t.dbf", {{"NAME", 'C', 10}, {"QTY", 'N', 4}},
                            {{{"one", "   1"}}, {{"gone", "   2"}, true}, {{"a,\"b\"", "  30"}}});
  }
  // Standard output and the exit status; standard error goes to err.txt.
  testing::CommandResult Run(const std::string& args) {
    return RunCommand("cd " + dir_ + " && " + Quillon() + " " + args + " 2>err.txt");
  }
  std::string Errors() { return testing::ReadFile(dir_ + "/err.txt"); }
  std::string dir_;
};

TEST_F(ExportProgramTest, ExitStatusesAndCsvOnStandardOutput) {
  testing::CommandResult csv = Run("--export - t");
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.output, "NAME,QTY\r\none,1\r\n\"a,\"\"b\"\"\",30\r\n");
  EXPECT_EQ(Errors(), "2 records written to -\n");

  struct Case {
    std::string args;
    int status;
  };
  const Case cases[] = {
      {"--export out.csv t", 0},       {"--structure t", 0},
      {"--export out.csv missing", 1}, {"--export t.dbf t", 1},
      {"--export out.xls t", 2},       {"--export out.csv --for 'QTY' t", 2},
      {"--export out.csv", 2},         {"--export out.csv --bogus t", 2},
      {"--fields NAME t", 2},          {"--export out.txt --deleted t", 2},
  };
  for (const Case& c : cases) {
    testing::CommandResult run = Run(c.args);
    EXPECT_EQ(run.status, c.status) << c.args << ": " << Errors();
    if (c.status != 0) {
      EXPECT_EQ(Errors().rfind("quillon: ", 0), 0u) << c.args << ": " << Errors();
    }
  }
  EXPECT_EQ(Run("--structure t").output.substr(0, 12), "file: t.dbf\n");
}

TEST_F(ExportProgramTest, ALockHeldByAnotherProcessRefusesTheExportAndWritesNothing) {
  auto holder = Table::Open(dir_ + "/t.dbf");
  ASSERT_TRUE(holder.ok());
  ASSERT_TRUE((*holder)->LockFile().ok());
  testing::CommandResult run = Run("--export out.csv t");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(Errors().find("cannot be locked"), std::string::npos) << Errors();
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.csv"));
  (*holder)->UnlockAll();
  EXPECT_EQ(Run("--export out.csv t").status, 0);
}

// A real Ctrl+C (SIGINT) while two workers write a table of many blocks:
// whichever thread the signal reaches, the export stops with status 1 and
// says it was interrupted. Standard output is a pipe the test does not read
// until the signal is sent, so the export cannot have ended before it.
TEST_F(ExportProgramTest, ASignalStopsAnExportOfManyBlocks) {
  std::vector<testing::TestRecord> records(20000, testing::TestRecord{{"some name", "  12"}});
  testing::WriteTestTable(dir_ + "/big.dbf", {{"NAME", 'C', 10}, {"QTY", 'N', 4}}, records);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const std::string program = Quillon(), table = dir_ + "/big.dbf", errors = dir_ + "/err.txt";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    if (std::freopen(errors.c_str(), "w", stderr) == nullptr) ::_exit(126);
    ::execl(program.c_str(), program.c_str(), "--export", "-", table.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  // The first bytes come once the export is under way (its signal handler
  // in place); the rest wait for the pipe to be read.
  char buffer[4096];
  ASSERT_GT(::read(pipe_ends[0], buffer, sizeof buffer), 0);
  ASSERT_EQ(::kill(child, SIGINT), 0);
  while (::read(pipe_ends[0], buffer, sizeof buffer) > 0) {
  }
  ::close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(Errors().find("interrupted"), std::string::npos) << Errors();
}

// Compares a CSV file with what dbfread reads from the table: the heading
// and every value, None as an empty field, dates in ISO form, logicals as
// T and F, numbers as numbers. Prints "same" or the first difference.
constexpr std::string_view kCompareScript = R"(
import csv, datetime, sys, dbfread
csv_path, dbf_path, encoding = sys.argv[1:4]
table = dbfread.DBF(dbf_path, encoding=encoding, load=True)
with open(csv_path, newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f))
def shown(value, text):
    if value is None: return text == ''
    if isinstance(value, bool): return text == ('T' if value else 'F')
    if isinstance(value, (int, float)): return float(text) == float(value)
    if isinstance(value, datetime.date): return text == value.isoformat()
    return text == value
if rows[0] != table.field_names: sys.exit('heading %r' % rows[0])
if len(rows) - 1 != len(table.records): sys.exit('%d rows, %d records' % (len(rows) - 1, len(table.records)))
for row, record in zip(rows[1:], table.records):
    for text, (name, value) in zip(row, record.items()):
        if not shown(value, text): sys.exit('%s: %r read as %r' % (name, value, text))
print('same')
)";

TEST_F(ExportProgramTest, PythonsCsvReadsTheValuesDbfreadReads) {
  if (RunCommand("/usr/bin/python3 -c 'import dbfread' 2>/dev/null").status != 0)
    GTEST_SKIP() << "python3-dbfread is not installed";
  testing::WriteFile(dir_ + "/compare.py", std::string(kCompareScript));
  struct Case {
    std::string table;  // in the shared fixtures
    std::string options;
    std::string encoding;
  };
  const Case cases[] = {
      {"dbfread/people.dbf", "", "ascii"},
      {"dbd-xbase/test.dbf", "", "ascii"},  // memos, a deleted record, Y/N logicals
      {"php-xbase/cbrf_122019N1.dbf", "--codepage 866", "cp866"},
      {"php-xbase/dBaseIII_nomemo.dbf", "--codepage 866", "cp866"},
  };
  for (const Case& c : cases) {
    const std::string table = testing::FixturesDir() + "/" + c.table;
    ASSERT_EQ(Run(c.options + " --export out.csv " + table).status, 0) << c.table << ": " << Errors();
    testing::CommandResult compared = RunCommand("cd " + dir_ + " && /usr/bin/python3 compare.py out.csv " +
                                                 table + " " + c.encoding + " 2>&1");
    EXPECT_EQ(compared.output, "same\n") << c.table;
  }
}

}  // namespace
}  // namespace quillon
