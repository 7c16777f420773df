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

// A listing of every record with the values all in the records' bytes is
// made from blocks of records by two workers; it is the same, byte for
// byte and page for page, as the listing made record by record (a scope
// from the current record, which the block way does not take), and it
// leaves the job where that one does.
TEST(ListingLineTest, AListingMadeFromBlocksIsTheListingMadeRecordByRecord) {
  const std::string dir = testing::ScratchDir();
  const std::string path = dir + "/blocks.dbf";
  std::vector<testing::TestRecord> odd;
  for (testing::TestRecord record : OddRecords()) {
    record.values.pop_back();  // no memo: every value is in the record
    odd.push_back(record);
  }
  // Records of 25 bytes: a block holds 5242, so three blocks.
  std::vector<testing::TestRecord> records;
  while (records.size() < 12000) records.insert(records.end(), odd.begin(), odd.end());
  testing::WriteTestTable(path, {{"NAME", 'C', 8}, {"AMOUNT", 'N', 7, 2}, {"BORN", 'D', 8}, {"OK", 'L', 1}},
                          records);
  struct Case {
    int page;
    std::vector<std::string> fields;
    std::string header1, header2;
  };
  const Case cases[] = {
      {850, {}, "", ""},
      {1252, {"OK", "NAME", "BORN"}, "caf\x82 \x01", "second"},
      {CodePage::kUtf8, {"AMOUNT"}, "", "one"},
  };
  for (const Case& c : cases) {
    struct Listed {
      std::string bytes;
      uint64_t count = 0;
      int lines = 0, page = 0;
      std::vector<uint64_t> reports;  // the counts the progress was told
    };
    const auto list = [&](bool from_current) {
      auto table = Table::Open(path, OpenMode::kReadOnly);
      EXPECT_TRUE(table.ok());
      Console console(std::make_unique<HeadlessBackend>());
      EXPECT_TRUE(console.TakeOver().ok());
      console.settings().date_format = "dd-mm-yy";
      console.SetTextCodePage(CodePage{c.page});
      OutputSwitches out(console, Env::Default());
      const std::string file = dir + (from_current ? "/records.prn" : "/blocks.prn");
      EXPECT_TRUE(out.SetPrinterFile(file).ok());
      EXPECT_TRUE(out.SetPrinter(true).ok());
      ListingRequest request;
      request.fields = c.fields;
      request.header1 = c.header1;
      request.header2 = c.header2;
      request.scope.rest = from_current;
      std::vector<uint64_t> reports;
      request.scope.progress = [&](uint64_t reached) {
        reports.push_back(reached);
        return Status::Ok();
      };
      EXPECT_TRUE((*table)->GoTop().ok());
      PrintJobState state;
      Result<uint64_t> count = PrintListing(**table, out, state, request, 1);
      EXPECT_TRUE(count.ok()) << count.status().message();
      EXPECT_TRUE((*table)->Eof());
      return Listed{testing::ReadFile(file), count.ok() ? *count : 0, state.lines, state.page, reports};
    };
    const Listed by_records = list(true), by_blocks = list(false);
    EXPECT_GT(std::count(by_records.bytes.begin(), by_records.bytes.end(), '\f'), 200) << c.page;
    EXPECT_EQ(by_blocks.bytes, by_records.bytes) << c.page;
    EXPECT_EQ(by_blocks.count, 12000u) << c.page;
    EXPECT_EQ(by_records.count, 12000u) << c.page;
    EXPECT_EQ(by_blocks.lines, by_records.lines) << c.page;
    EXPECT_EQ(by_blocks.page, by_records.page) << c.page;
    // Each way told its progress as it goes: after each block, or every
    // so many records; both once all were listed.
    EXPECT_EQ(by_blocks.reports, (std::vector<uint64_t>{5242, 10484, 12000})) << c.page;
    EXPECT_EQ(by_records.reports, (std::vector<uint64_t>{4096, 8192, 12000})) << c.page;
  }
}

}  // namespace
}  // namespace quillon
