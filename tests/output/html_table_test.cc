// The HTML page of a browser: a page compared byte for byte with an
// expected file, the rows the browser's skip reaches, the counter on the
// top row, the file replaced whole or not at all, and F6 on the main screen.
#include "output/html_table.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <vector>

#include "output/html_form.h"
#include "platform/console/headless_backend.h"
#include "platform/engine/expr/expression.h"
#include "platform/engine/ntx/create_index.h"
#include "support/expect_ok.h"
#include "support/faulty_env.h"
#include "support/file_bytes.h"
#include "support/station.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::ReadFile;
using testing::Station;

constexpr std::string_view kThCell = "<TH COLSPAN=1 VALIGN=BOTTOM>";
constexpr Colour kCounterColour{14, 3};  // "GR+/bg"
constexpr Colour kWipedColour{0, 3};     // "n/bg"

std::set<std::string> FolderEntries(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* entry = readdir(d)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(d);
  }
  return names;
}

size_t Count(const std::string& text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The data rows of a page, without "<TR>" and "</TR>\r\n".
std::vector<std::string> DataRows(const std::string& page) {
  std::vector<std::string> rows;
  size_t at = page.find("<TBODY>\r\n");
  if (at == std::string::npos) return rows;
  at += 9;
  while (page.compare(at, 4, "<TR>") == 0) {
    size_t end = page.find("</TR>\r\n", at);
    if (end == std::string::npos) break;
    rows.push_back(page.substr(at + 4, end - at - 4));
    at = end + 7;
  }
  return rows;
}

// A browser over rows of values held here, for what the main browser never
// shows: pictures, headings with ";", values of other types. It notes the
// counter on the top row while each row is read.
struct ListBrowser {
  ListBrowser(Console& console, std::vector<std::vector<Value>> values) : rows(std::move(values)) {
    browser = MakeBrowser(console, 2, 1, 22, 77);
    browser->to_first_row = [this] { at = 0; };
    browser->to_last_row = [this] { at = rows.empty() ? 0 : rows.size() - 1; };
    browser->skip_rows = [this, &console](long n) {
      counter_seen.push_back(console.grid().RowText(0).substr(40, 26));
      long target = std::clamp<long>(static_cast<long>(at) + n, 0, rows.empty() ? 0 : rows.size() - 1);
      long moved = target - static_cast<long>(at);
      at = static_cast<size_t>(target);
      return moved;
    };
  }
  void AddColumn(const std::string& heading, const std::string& picture = "") {
    const size_t column = browser->ColumnCount();
    auto added =
        MakeBrowserColumn(heading, [this, column](const std::optional<Value>&) { return rows[at][column]; });
    added->picture = picture;
    browser->AddColumn(added);
  }

  std::vector<std::vector<Value>> rows;
  size_t at = 0;
  std::unique_ptr<Browser> browser;
  std::vector<std::string> counter_seen;
};

class HtmlTableTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing::ScratchDir(); }

  // The table of the expected page: each kind of cell, a blank text, a zero,
  // an empty date, a deleted record, a memo, markup and code page 437 bytes
  // (0x81 is "ü", 0x01 shows as "☺").
  std::string WriteSmallTable() {
    std::string path = dir_ + "/small.dbf";
    testing::WriteTestTable(
        path,
        {{"NAME", 'C', 12}, {"AMOUNT", 'N', 8, 2}, {"BORN", 'D', 8}, {"PAID", 'L', 1}, {"NOTES", 'M', 10}},
        {{{"Smith & Co", "   12.50", "19840229", "T", "a memo never shown"}},
         {{"", "    0.00", "", "F", ""}, true},
         {{"M\x81ller\x01<b>", "   -3.25", "20240131", " ", ""}}});
    return path;
  }

  std::string dir_;
};

TEST_F(HtmlTableTest, SmallTablePageIsByteForByteTheExpectedFile) {
  Station s(WriteSmallTable());
  s.Start();
  EXPECT_OK(s.table().GoTo(3));
  const std::string page_path = dir_ + "/small.html";
  ASSERT_TRUE(WriteBrowserAsHtml(s.console(), &s.session().browser(), page_path, "Sales & <Costs> 2024", 3));
  EXPECT_EQ(ReadFile(page_path), ReadFile(testing::SourceDir() + "/tests/output/data/small_table.html"));
  // Left on the first row; the counter area is blank again; no temporary file stays.
  EXPECT_EQ(s.table().RecNo(), 1u);
  EXPECT_EQ(s.Row(0).substr(40, 26), std::string(26, ' '));
  EXPECT_EQ(s.screen().ColourAt(0, 40), kWipedColour);
  EXPECT_EQ(s.screen().ColourAt(0, 65), kWipedColour);
  EXPECT_EQ(FolderEntries(dir_), (std::set<std::string>{"small.dbf", "small.dbt", "small.html"}));
}

// In an index's order the rows made from the records read in batches are
// the rows the browser's own moves reach, byte for byte, in key order.
TEST_F(HtmlTableTest, RowsInAnIndexOrderAreTheBrowsersRows) {
  const std::string path = dir_ + "/keys.dbf";
  std::vector<testing::TestRecord> records;
  for (uint32_t i = 1; i <= 700; ++i)
    records.push_back({{"K" + std::to_string((i * 7919u) % 97u), std::to_string(i)}, i % 13 == 0});
  testing::WriteTestTable(path, {{"NAME", 'C', 6}, {"N", 'N', 5}}, records);
  Station s(path);
  s.Start();
  IndexBuildRequest request;
  request.file_name = "keys";
  request.key_text = "NAME";
  request.key = *Compile(s.table(), "NAME");
  ASSERT_TRUE(CreateIndex(s.table(), request).ok());
  const std::string batched = dir_ + "/batched.html", browsed = dir_ + "/browsed.html";
  ASSERT_TRUE(WriteBrowserAsHtml(s.console(), &s.session().browser(), batched, "t", 700, s.table()));
  ASSERT_TRUE(WriteBrowserAsHtml(s.console(), &s.session().browser(), browsed, "t", 700));
  const std::vector<std::string> rows = DataRows(ReadFile(batched));
  EXPECT_EQ(rows.size(), 700u);
  EXPECT_EQ(rows, DataRows(ReadFile(browsed)));
  EXPECT_NE(rows.front().find("K0"), std::string::npos);  // the lowest key first
  EXPECT_EQ(ReadFile(batched), ReadFile(browsed));
}

TEST_F(HtmlTableTest, EmptyTableGivesOneRowFromTheEndPosition) {
  const std::string path = dir_ + "/empty.dbf";
  testing::WriteTestTable(path, {{"NAME", 'C', 5}, {"N", 'N', 6, 1}, {"D", 'D', 8}, {"L", 'L', 1}}, {});
  Station s(path);
  s.Start();
  std::vector<std::string> counter;
  Browser& browser = s.session().browser();
  auto skip = browser.skip_rows;
  browser.skip_rows = [&](long n) {
    counter.push_back(s.console().grid().RowText(0).substr(40, 26));
    return skip(n);
  };
  ASSERT_TRUE(WriteBrowserAsHtml(s.console(), &browser, dir_ + "/empty.html", "", 0));
  const std::string page = ReadFile(dir_ + "/empty.html");
  EXPECT_EQ(DataRows(page), std::vector<std::string>{"<TD Align=Left>&nbsp<TD Align=Right>   0.0"
                                                     "<TD ALIGN=CENTER>&nbsp<TD ALIGN=CENTER>No"});
  EXPECT_EQ(counter, std::vector<std::string>{"1/0" + std::string(23, ' ')});
  // A blank title: the heading row follows the table tag directly.
  EXPECT_EQ(Count(page, "CAPTION"), 0u);
  EXPECT_NE(page.find("COLS=4>\r\n<TR><TH"), std::string::npos);
}

std::unique_ptr<Console> HeadlessConsole() {
  auto console = std::make_unique<Console>(std::make_unique<HeadlessBackend>());
  EXPECT_OK(console->TakeOver());
  return console;
}

Value DateOf(const char* dtos) { return Value::OfDate(*Date::FromDtos(dtos)); }

// Any browser serves: rows are what its skip reaches, numbers go through a
// column's picture, values of other types give "error", headings break at
// ";", and the counter counts rows against the total it is given.
TEST_F(HtmlTableTest, AnyBrowserRowsPicturesHeadingsAndCounter) {
  auto console = HeadlessConsole();
  ListBrowser list(*console, {{Value::Character("Ann"), Value::Numeric(1234.5, 8, 2), Value::Numeric(0, 5),
                               Value::OfDate({}), Value::Undefined()},
                              {Value::Character("Bo"), Value::Numeric(0, 8, 2), Value::Numeric(-7, 5),
                               DateOf("20240131"), Value::Memo("memo text")},
                              {Value::Character("  Cy  "), Value::Numeric(-0.5, 8, 2), Value::Numeric(12, 5),
                               DateOf("19991231"), Value::Logical(true)}});
  list.AddColumn("FIRST;NAME");
  list.AddColumn("PRICE", "@Z 9,999.99");
  list.AddColumn("N");
  list.AddColumn("A;B;;C");
  list.AddColumn("WHAT");
  list.at = 2;

  ASSERT_TRUE(WriteBrowserAsHtml(*console, list.browser.get(), dir_ + "/list.html", "t", 10));
  const std::string page = ReadFile(dir_ + "/list.html");
  EXPECT_EQ(DataRows(page), (std::vector<std::string>{
                                "<TD Align=Left>Ann<TD Align=Right>1,234.50<TD Align=Right>    0"
                                "<TD ALIGN=CENTER>&nbsp<TD ALIGN=CENTER>error",
                                "<TD Align=Left>Bo<TD Align=Right>&nbsp<TD Align=Right>   -7"
                                "<TD ALIGN=CENTER>31-01-2024<TD ALIGN=CENTER>error",
                                "<TD Align=Left>  Cy  <TD Align=Right>   -0.50<TD Align=Right>   12"
                                "<TD ALIGN=CENTER>31-12-1999<TD ALIGN=CENTER>Yes",
                            }));
  EXPECT_NE(page.find("\r\n<TR>" + std::string(kThCell) + "FIRST<BR>NAME" + std::string(kThCell) + "PRICE" +
                      std::string(kThCell) + "N" + std::string(kThCell) + "A<BR>B<BR><BR>C" +
                      std::string(kThCell) + "WHAT\r\n<TBODY>\r\n"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("COLS=5>\r\n<CAPTION ALIGN=TOP><B>t</B></CAPTION>\r\n<TR>"), std::string::npos);
  // The counter while each row was read, then wiped; the source back on its first row.
  const std::string pad(22, ' ');
  EXPECT_EQ(list.counter_seen, (std::vector<std::string>{"1/10" + pad, "2/10" + pad, "3/10" + pad}));
  EXPECT_EQ(list.at, 0u);
  EXPECT_EQ(console->grid().RowText(0).substr(40, 26), std::string(26, ' '));
}

TEST_F(HtmlTableTest, CounterIsDrawnInItsColour) {
  auto console = HeadlessConsole();
  ListBrowser list(*console, {{Value::Character("a")}, {Value::Character("b")}});
  list.AddColumn("C");
  std::vector<Colour> colours;
  auto skip = list.browser->skip_rows;
  list.browser->skip_rows = [&](long n) {
    colours.push_back(console->grid().at(0, 40).colour);
    return skip(n);
  };
  ASSERT_TRUE(WriteBrowserAsHtml(*console, list.browser.get(), dir_ + "/c.html", "", 2));
  EXPECT_EQ(colours, (std::vector<Colour>{kCounterColour, kCounterColour}));
  EXPECT_EQ(console->grid().at(0, 40).colour, kWipedColour);
}

// Table text never becomes markup: a value holding a script is shown as text.
TEST_F(HtmlTableTest, ScriptInAValueIsWrittenAsText) {
  const std::string path = dir_ + "/s.dbf";
  testing::WriteTestTable(path, {{"NOTE", 'C', 60}}, {{{"<script>document.title='ran'</script> & more"}}});
  Station s(path);
  s.Start();
  ASSERT_TRUE(
      WriteBrowserAsHtml(s.console(), &s.session().browser(), dir_ + "/s.html", "<script>x</script>", 1));
  const std::string page = ReadFile(dir_ + "/s.html");
  EXPECT_EQ(Count(page, "<script"), 0u);
  EXPECT_EQ(Count(page, "<SCRIPT"), 0u);
  EXPECT_EQ(DataRows(page),
            std::vector<std::string>{"<TD Align=Left>&lt;script&gt;document.title='ran'&lt;/script&gt;"
                                     " &amp; more" +
                                     std::string(16, ' ')});
  EXPECT_NE(page.find("<B>&lt;script&gt;x&lt;/script&gt;</B>"), std::string::npos);
}

TEST_F(HtmlTableTest, ExistingFileIsReplacedWhole) {
  Station s(WriteSmallTable());
  s.Start();
  const std::string page_path = dir_ + "/small.html";
  testing::WriteFile(page_path, std::string(100000, 'x'));
  ASSERT_TRUE(WriteBrowserAsHtml(s.console(), &s.session().browser(), page_path, "Sales & <Costs> 2024", 3));
  EXPECT_EQ(ReadFile(page_path), ReadFile(testing::SourceDir() + "/tests/output/data/small_table.html"));
  EXPECT_EQ(FolderEntries(dir_), (std::set<std::string>{"small.dbf", "small.dbt", "small.html"}));
}

// A blank name writes TB2HTML.htm in the current folder.
TEST_F(HtmlTableTest, BlankNameWritesTheDefaultFile) {
  Station s(WriteSmallTable());
  s.Start();
  char old_cwd[4096];
  ASSERT_EQ(getcwd(old_cwd, sizeof old_cwd), old_cwd);
  const std::string here = testing::ScratchDir();
  ASSERT_EQ(chdir(here.c_str()), 0);
  const bool written = WriteBrowserAsHtml(s.console(), &s.session().browser(), "   ", "", 3);
  ASSERT_EQ(chdir(old_cwd), 0);
  EXPECT_TRUE(written);
  EXPECT_EQ(FolderEntries(here), std::set<std::string>{"TB2HTML.htm"});
  EXPECT_EQ(DataRows(ReadFile(here + "/TB2HTML.htm")).size(), 3u);
}

TEST_F(HtmlTableTest, NoBrowserWritesNothing) {
  auto console = HeadlessConsole();
  EXPECT_FALSE(WriteBrowserAsHtml(*console, nullptr, dir_ + "/n.html", "", 0));
  EXPECT_TRUE(FolderEntries(dir_).empty());
}

// A page that cannot be created: false, nothing on the screen, no file.
TEST_F(HtmlTableTest, UncreatableFileGivesFalseAndNoFile) {
  Station s(WriteSmallTable());
  s.Start();
  s.session().browser().ForceStable();
  testing::WriteFile(dir_ + "/plain", "a file, not a folder");
  std::vector<std::string> targets = {dir_ + "/missing/t.html", dir_ + "/plain/t.html"};
  const std::string locked = dir_ + "/locked";
  ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
  // Folder permissions do not stop the superuser.
  if (geteuid() != 0) targets.push_back(locked + "/t.html");
  const auto before = FolderEntries(dir_);
  const std::string top_row = s.Row(0);
  for (const std::string& target : targets) {
    EXPECT_FALSE(WriteBrowserAsHtml(s.console(), &s.session().browser(), target, "T", 3)) << target;
    EXPECT_EQ(s.Row(0), top_row) << target;
  }
  EXPECT_EQ(FolderEntries(dir_), before);
  EXPECT_TRUE(FolderEntries(locked).empty());
}

// A write that fails half way (a full disk) leaves the older page as it
// was and no temporary file; the source is still put back on its first row.
TEST_F(HtmlTableTest, FailedWriteKeepsTheOlderPage) {
  Station s(WriteSmallTable());
  s.Start();
  const std::string page_path = dir_ + "/small.html";
  testing::WriteFile(page_path, "older page");
  for (bool fail_rename : {false, true}) {
    testing::FaultyEnv env;
    if (fail_rename) {
      env.fail_renames = true;
    } else {
      env.writes_until_failure = 0;
      env.partial_bytes = 7;
    }
    EXPECT_OK(s.table().GoTo(2));
    EXPECT_FALSE(WriteBrowserAsHtml(s.console(), &s.session().browser(), page_path, "T", 3, &env))
        << fail_rename;
    EXPECT_EQ(ReadFile(page_path), "older page") << fail_rename;
    EXPECT_EQ(FolderEntries(dir_), (std::set<std::string>{"small.dbf", "small.dbt", "small.html"}));
    EXPECT_EQ(s.table().RecNo(), 1u) << fail_rename;
    EXPECT_EQ(s.Row(0).substr(40, 26), std::string(26, ' ')) << fail_rename;
  }
}

TEST(HtmlFileNameTest, CutsTheLastFourCharacters) {
  EXPECT_EQ(HtmlFileName("SALES.dbf"), "SALES.html");
  EXPECT_EQ(HtmlFileName("data/sales.dbf"), "data/sales.html");
  EXPECT_EQ(HtmlFileName("SALES.table"), "SALES.t.html");
  EXPECT_EQ(HtmlFileName("a.db"), ".html");
  EXPECT_EQ(HtmlFileName("ab"), ".html");
  EXPECT_EQ(HtmlFileName("caf\xC3\xA9.dbf"), "caf\xC3\xA9.html");
  EXPECT_EQ(HtmlFileName("x\xC3\xA9.db\xC3\xA9"), "x\xC3\xA9.html");
}

// F6 on the main screen: "Yes" writes the page named after the table under
// the file lock, "No" and Esc write nothing, a table locked elsewhere is
// refused with the alert.
TEST_F(HtmlTableTest, F6WritesThePageAfterYes) {
  const std::string path = WriteSmallTable();
  const std::string page_path = HtmlFileName(path);
  {
    Station s(path);
    EXPECT_FALSE(s.Run("<F6><Esc>"));
    EXPECT_FALSE(s.Run("<F6><Right><Enter>"));
    EXPECT_TRUE(testing::ReadFile(page_path).empty());
  }
  {
    auto other = Table::Open(path);
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE((*other)->LockRecord(2).ok());
    Station s(path);
    EXPECT_FALSE(s.Run("<F6><Enter>"));
    EXPECT_TRUE(s.ScreenHas("Database is being edited remotely")) << s.screen().screen().RowText(10);
    EXPECT_EQ(FolderEntries(dir_), (std::set<std::string>{"small.dbf", "small.dbt"}));
  }
  Station s(path);
  EXPECT_FALSE(s.Run("<Down><Down><F6><Enter>"));
  const std::string page = ReadFile(page_path);
  EXPECT_EQ(DataRows(page).size(), 3u);
  EXPECT_NE(page.find("<CAPTION ALIGN=TOP><B>" + path + "</B></CAPTION>\r\n"), std::string::npos);
  // The grid is re-read from the first record, which is highlighted; the lock is gone.
  EXPECT_EQ(s.table().RecNo(), 1u);
  EXPECT_EQ(s.Status(), "          Record:      1/     3");
  auto other = Table::Open(path);
  ASSERT_TRUE(other.ok());
  EXPECT_TRUE((*other)->LockFile().ok());
}

}  // namespace
}  // namespace quillon
