// The listing's record lines made straight from record bytes are the same,
// byte for byte, as the output stream's general way gives for the typed
// values, on values chosen to leave the fast ways: odd numbers, blank and
// damaged dates, every kind of logical byte, control bytes and a form feed
// in text, memos, a name the table lacks, other code pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "output/listing.h"
#include "platform/console/headless_backend.h"
#include "platform/engine/table.h"
#include "support/file_bytes.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using namespace std::string_literals;

std::vector<testing::TestRecord> OddRecords() {
  return {
      {{"plain", "  12.50", "20240229", "T", "a memo"}},
      {{"\x01\x0C\x82\xFF\x7F", "0012.50", "        ", "y", ""}},
      {{"caf\x82 ,\"", "*******", "20230229", "?", "two\r\nlines"}},
      {{"", "       ", "2024AB01", " ", "x"}, true},
      {{"\x00tab\t"s, "  -0.00", "19000101", "n", ""}},
      {{"ok", " -12.5 ", "99991231", "\x00"s, ""}},
  };
}

// The records repeated over more than two pages of a listing.
std::vector<testing::TestRecord> ManyPages(const std::vector<testing::TestRecord>& records) {
  std::vector<testing::TestRecord> many;
  while (many.size() < 130) many.insert(many.end(), records.begin(), records.end());
  return many;
}

// The printer file of two listings of every record of `table` with the
// screen on (the general way) or off: pages of their own, headers of bytes
// that print otherwise, the second job with other fields and headers.
std::string Listing(Table& table, CodePage page, bool screen_on, const std::string& file) {
  Console console(std::make_unique<HeadlessBackend>());
  EXPECT_TRUE(console.TakeOver().ok());
  console.settings().date_format = "dd-mm-yy";
  console.SetTextCodePage(page);
  OutputSwitches out(console, Env::Default());
  EXPECT_TRUE(out.SetPrinterFile(file).ok());
  EXPECT_TRUE(out.SetPrinter(true).ok());
  out.SetScreen(screen_on);
  PrintJobState state;
  struct Job {
    std::vector<std::string> fields;
    std::string header1, header2;
  };
  const Job jobs[] = {
      {{"NAME", "NOPE", "AMOUNT", "BORN", "OK", "NOTE", "NAME"}, "", ""},
      {{"AMOUNT", "NAME"}, "caf\x82 \x01\x1B[2J", "   "},
  };
  for (int job = 1; job <= 2; ++job) {
    const Job& printed = jobs[job - 1];
    EXPECT_TRUE(table.GoTop().ok());
    while (!table.Eof()) {
      PrintRecord(table, out, state, printed.header1, printed.header2, printed.fields, job);
      EXPECT_TRUE(table.Skip(1).ok());
    }
  }
  EXPECT_TRUE(out.SetPrinter(false).ok());
  return testing::ReadFile(file);
}

TEST(ListingLineTest, RecordLinesAreTheGeneralWaysBytes) {
  const std::string dir = testing::ScratchDir();
  const std::string path = dir + "/odd.dbf";
  testing::WriteTestTable(
      path, {{"NAME", 'C', 8}, {"AMOUNT", 'N', 7, 2}, {"BORN", 'D', 8}, {"OK", 'L', 1}, {"NOTE", 'M', 10}},
      ManyPages(OddRecords()));
  for (int page : {437, 850, 1252, CodePage::kUtf8}) {
    auto table = Table::Open(path, OpenMode::kReadOnly);
    ASSERT_TRUE(table.ok()) << table.status().message();
    const std::string general = Listing(**table, CodePage{page}, true, dir + "/general.prn");
    const std::string fast = Listing(**table, CodePage{page}, false, dir + "/fast.prn");
    EXPECT_GT(std::count(general.begin(), general.end(), '\f'), 4);
    EXPECT_EQ(fast, general) << "code page " << page;
  }
}

}  // namespace
}  // namespace quillon
