// The output forms on the main screen, run headless with typed keys: F3
// builds an index that an independent reader walks in the same order, F11
// copies records that read back the same, F9 prints a paged listing; the
// checks of the entries hold the cursor, entry conditions skip entries, Esc
// builds nothing, F10 types a field name, and the files of the open table
// are never written over.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/browse_table.h"
#include "info/field_structure.h"
#include "output/export_form.h"
#include "output/field_list.h"
#include "output/field_picker.h"
#include "output/html_form.h"
#include "output/index_form.h"
#include "output/listing.h"
#include "output/print_form.h"
#include "platform/engine/ntx/ntx_order.h"
#include "support/changing_env.h"
#include "support/endless_spooler.h"
#include "support/expect_ok.h"
#include "support/fake_clock_env.h"
#include "support/faulty_env.h"
#include "support/file_bytes.h"
#include "support/folder_traps.h"
#include "support/mouse_reports.h"
#include "support/run_command.h"
#include "support/station.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using testing::CommandOutput;
using testing::ReadFile;
using testing::Station;

// Four fields of the four dBASE types C, N, D and L; a record is 1 + 10 + 3 + 8 + 1 = 23 bytes
// with its deletion flag, which is the `length` the changed-table test uses.
const std::vector<testing::FieldDefinition> kFields = {
    {"NAME", 'C', 10}, {"AGE", 'N', 3}, {"BORN", 'D', 8}, {"OK", 'L', 1}};

// Five records numbered 1 to 5 in this order; the third (Zoe) carries the deleted flag, the fourth
// holds "?" in the logical field, and Abel and Lina share the age 7 so that UNIQUE has a duplicate
// to drop. In NAME order the records come as 2, 5, 4, 1, 3.
std::vector<testing::TestRecord> People() {
  return {{{"Mara", " 41", "19830214", "T"}},
          {{"Abel", "  7", "20170630", "F"}},
          {{"Zoe", " 19", "20050101", "T"}, true},
          {{"Lina", "  7", "20170102", "?"}},
          {{"Bert", " 63", "19610911", "F"}}};
}

// Each test runs in its own folder, which is also the working folder, where
// export and print files are written.
class OutputFormsTest : public ::testing::Test {
 protected:
  // The folder is made current before the table is written, so the names typed into the forms land
  // beside T.DBF.
  void SetUp() override {
    old_dir_ = fs::current_path();
    dir_ = testing::ScratchDir();
    fs::current_path(dir_);
    path_ = dir_ + "/T.DBF";
    testing::WriteTestTable(path_, kFields, People());
  }
  // Puts back the folder the test started in, so the next test does not begin inside this one's
  // folder.
  void TearDown() override { fs::current_path(old_dir_); }

  // A station with the field picker plugged in, as the program has it.
  std::unique_ptr<Station> Open() {
    // Start comes before the hook is set; F10 in any form calls `pick_field` to show the field
    // list.
    auto station = std::make_unique<Station>(path_);
    station->Start();
    station->session().procedures().pick_field = [](Session& s) {
      return ShowFieldStructure(s.console(), s.table());
    };
    return station;
  }

  // Only the names in the test folder are taken, not subfolders; the tests compare a snapshot
  // taken before a run with one taken after to prove that nothing was added or left behind.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
  }

  // The external ntx-walk tool prints one line per key, "recno<TAB>key", in the order it finds
  // them in the index file.
  std::string Walk(const std::string& index) {
    return CommandOutput(testing::ToolsDir() + "/ntx-walk " + index);
  }

  fs::path old_dir_;
  std::string dir_, path_;
};

// ---- A table changed under a running output --------------------------------------

TEST_F(OutputFormsTest, AnOutputThatMeetsAChangedTableStopsWithTheAlertAndLeavesNoFile) {
  constexpr int kRecords = 20000;  // read in several blocks
  // With `extra` set each record gets a fifth value for the EXTRA field, so both tables hold the
  // same 20000 people but differ in structure.
  auto people = [](bool extra) {
    std::vector<testing::TestRecord> many;
    for (int i = 1; i <= kRecords; ++i) {
      testing::TestRecord r{{"P" + std::to_string(i), " 41", "19830214", "T"}};
      if (extra) r.values.push_back("x");
      many.push_back(r);
    }
    return many;
  };
  std::vector<testing::FieldDefinition> more_fields = kFields;
  more_fields.push_back({"EXTRA", 'C', 4});
  // The restructured table is built only to take its bytes; its file is removed at once so the
  // folder snapshot below does not hold it.
  testing::WriteTestTable(dir_ + "/other.tmp", more_fields, people(true));
  const std::string restructured = ReadFile(dir_ + "/other.tmp");
  fs::remove(dir_ + "/other.tmp");
  testing::WriteTestTable(path_, kFields, people(false));
  const std::string whole = ReadFile(path_);
  // The header is 32 bytes plus 32 per field plus one terminator: 32 * 4 + 33 = 161 bytes for the
  // four fields.
  const size_t header = 32 * kFields.size() + 33, length = 23;

  struct Change {
    std::string what;
    std::string bytes;
    uint32_t count;  // records the table holds once taken up
    int fields;
  };
  // The cut-short bytes keep the 161-byte header unchanged while holding only 5000 records (161 +
  // 5000 * 23 bytes); the test expects the table to be taken up with 5000 records.
  const Change changes[] = {{"cut short", whole.substr(0, header + 5000 * length), 5000, 4},
                            {"rewritten with another field", restructured, kRecords, 5}};
  const std::string spooled = dir_ + "/spooled";
  // Four runs: F3 building BYNAME, F11 writing an SDF export, F9 printing to the file LIST, and F9
  // with every entry left as it is, which goes to the spooler.
  const std::string runs[] = {"<F3>NAME<Enter>BYNAME<Enter><Enter><Enter><Enter>",
                              "<F11>OUT<Enter><Enter><Enter><Enter><Enter>Y<PgDn>",
                              "<F9>N<Enter>Y<Enter>LIST<Enter><PgDn>", "<F9><PgDn>"};
  for (const Change& change : changes) {
    for (const std::string& keys : runs) {
      // Without the closing Enter the alert stays on screen to be read; with it the run goes on
      // and the table is taken up again.
      for (bool close_alert : {false, true}) {
        fs::current_path(dir_);
        // The change of the previous round left other bytes in T.DBF, so the whole table is
        // written back before each round.
        testing::WriteFile(path_, whole);
        const std::set<std::string> files = Files();
        // The env writes the changed bytes once the reads pass 12000 records, so the change comes
        // in the middle of the output, after several blocks were read.
        testing::ChangingEnv env(header + 12000 * length, [&] { testing::WriteFile(path_, change.bytes); });
        Station s(path_, OpenMode::kShared, &env);
        s.Start();
        // The spooler writes into a file in the test folder, so a job that reached the printer
        // would show up in the folder snapshot.
        s.session().run_state().Get<PrintJobState>().spooler = {"sh", "-c", "cat > " + spooled};
        s.Run(close_alert ? keys + "<Enter>" : keys);
        const std::string label = change.what + ": " + keys;
        EXPECT_TRUE(env.changed()) << label;
        EXPECT_EQ(Files(), files) << label << ": no index, export, listing or job";
        if (!close_alert) {
          EXPECT_TRUE(s.ScreenHas("The table was changed by another program")) << label;
          EXPECT_TRUE(s.ScreenHas("nothing was written")) << label;
        } else {
          // After the alert is closed the counts must match the new file: 5000 records and 4
          // fields when it was cut short, 20000 and 5 when it was restructured.
          EXPECT_EQ(s.table().RecCount(), change.count) << label << ": taken up as the file holds it";
          EXPECT_EQ(s.table().FieldCount(), change.fields) << label;
          // Not even the F3 run may leave the half-built index as the active order.
          EXPECT_EQ(s.table().order(), nullptr) << label;
        }
      }
    }
  }
}

// ---- Field list ------------------------------------------------------------------

TEST(FieldListTest, NamesInTypedOrderWithoutBlanks) {
  // Each case gives the typed text and the names it must split into.
  struct Case {
    std::string text;
    std::vector<std::string> names;
  };
  // Blanks around each name are dropped and the typed order is kept; an empty place between two
  // commas stays as an empty name.
  for (const Case& c : std::vector<Case>{{"NAME", {"NAME"}},
                                         {"AGE, NAME", {"AGE", "NAME"}},
                                         {"  BORN ,AGE  ,  NAME", {"BORN", "AGE", "NAME"}},
                                         {"A,,B", {"A", "", "B"}}}) {
    EXPECT_EQ(SplitFieldList(c.text), c.names) << c.text;
  }
}

// ---- Index form ------------------------------------------------------------------

TEST_F(OutputFormsTest, F3BuildsAnIndexReadInTheSameOrderByAnotherReader) {
  auto s = Open();
  // The entries are the key NAME and the file name BYNAME; Enter passes over each entry that
  // follows, and the last Enter builds the index.
  s->Run("<F3>NAME<Enter>BYNAME<Enter><Enter><Enter><Enter>");
  // The keys come sorted by name, so the record numbers run 2, 5, 4, 1, 3; the deleted Zoe is
  // indexed too.
  EXPECT_EQ(Walk(dir_ + "/BYNAME.ntx"),
            "2\tAbel      \n5\tBert      \n4\tLina      \n1\tMara      \n3\tZoe       \n");
  // The new index controls the order: the grid starts on its first record.
  EXPECT_EQ(s->table().IndexKey(), "NAME");
  // Record 2 is Abel, the first key in NAME order.
  EXPECT_EQ(s->table().RecNo(), 2u);
  EXPECT_FALSE(s->ScreenHas("Create dBASE Index File"));
}

// Forty names P101 to P140 have the same length, so the name order is also the numeric order.
TEST_F(OutputFormsTest, F3WithTheHighlightOnTheLastRowFillsTheGrid) {
  std::vector<testing::TestRecord> many;
  for (int i = 1; i <= 40; ++i) many.push_back({{"P" + std::to_string(100 + i), " 41", "19830214", "T"}});
  testing::WriteTestTable(path_, kFields, many);
  auto s = Open();
  // Ctrl+PgDn goes to the last record, which puts the highlight on the bottom row of a full
  // window.
  s->Run("<C-PgDn>");
  ASSERT_EQ(s->table().RecNo(), 40u);
  const int rows = s->session().browser().RowCount();
  ASSERT_GT(rows, 10);
  ASSERT_EQ(s->session().browser().RowPos(), rows) << "the highlight on the last row";
  // After the build the grid must be drawn again from the top of the new order, not kept at the
  // old row.
  s->Run("<F3>NAME<Enter>BYNAME<Enter><Enter><Enter><Enter>");
  ASSERT_EQ(s->table().IndexKey(), "NAME");
  // The first records in key order fill the window, the first highlighted.
  for (int i = 1; i <= rows; ++i) EXPECT_TRUE(s->ScreenHas("P" + std::to_string(100 + i) + " ")) << i;
  EXPECT_EQ(s->session().browser().RowPos(), 1);
}

TEST_F(OutputFormsTest, ConditionsAndUniqueReachTheIndex) {
  auto s = Open();
  // The key is STR(AGE,3), the file is AGES, the FOR condition is AGE < 50 (the script types '<'
  // as <lt>), the fourth entry is left empty and UNIQUE is answered Y.
  s->Run("<F3>STR(AGE,3)<Enter>AGES<Enter>AGE <lt> 50<Enter><Enter>Y<Enter>");
  // FOR leaves out 63; UNIQUE keeps the first of the two 7s.
  EXPECT_EQ(Walk(dir_ + "/AGES.ntx"), "2\t  7\n3\t 19\n1\t 41\n");
}

// The key entry is on row 7 of the screen.
TEST_F(OutputFormsTest, KeyThatIsNotTextHoldsTheCursorInItsEntry) {
  auto s = Open();
  // AGE is numeric: Enter is refused and the next characters go on in the key.
  s->Run("<F3>AGE<Enter>XY");
  // The border character ║ comes just before the entry, so the row must show AGE with XY typed
  // after it.
  EXPECT_NE(s->Row(7).find("║AGEXY "), std::string::npos) << s->Row(7);
  EXPECT_EQ(s->console().row(), 7);
}

TEST_F(OutputFormsTest, ExpressionThatIsItselfABlockHoldsTheCursorInItsEntry) {
  struct Case {
    std::string keys;
    int row;
  };
  // Rows 7 and 11 are where each form's key or condition entry is held; the cases cover an index
  // key, an index FOR, an export condition and a print condition.
  for (const Case& c : std::vector<Case>{{"<F3>{||NAME}<Enter>", 7},
                                         {"<F3>NAME<Enter>X<Enter>{||AGE > 1}<Enter>", 11},
                                         {"<F11>X<Enter><Enter>{||.T.}<Enter>", 11},
                                         {"<F9><Enter><Enter>{||.T.}<Enter>", 11}}) {
    auto s = Open();
    s->Run(c.keys);
    EXPECT_EQ(s->console().row(), c.row) << c.keys;
    // The block must be turned down while it is typed, before the form gets to building anything.
    EXPECT_FALSE(s->ScreenHas("cannot be built")) << c.keys;
  }
}

TEST_F(OutputFormsTest, UpOnTheFirstEntryAndDownOnTheLastStayInTheForm) {
  struct Case {
    std::string keys;
    std::string title;
    int row;
  };
  // Up on the first entry keeps the cursor there (row 7, or row 6 in the print form); extra Downs
  // past the last entry keep it on row 15 or 17.
  for (const Case& c : std::vector<Case>{
           {"<F3><Up>", "Create dBASE Index File", 7},
           {"<F3>NAME<Down><Down><Down><Down><Down>", "Create dBASE Index File", 15},
           {"<F11><Up>", "Export", 7},
           {"<F11>OUT<Up>", "Export", 7},
           {"<F9><Up>", "Print data", 6},
           {"<F9><Down><Down><Down><Down><Down><Down><Down><Down>", "Print data", 17},
       }) {
    const std::set<std::string> files = Files();
    auto s = Open();
    // With the spooler writing into the folder, a job printed by mistake would add a file.
    s->session().run_state().Get<PrintJobState>().spooler = {"sh", "-c", "cat > " + dir_ + "/spooled"};
    s->Run(c.keys);
    EXPECT_TRUE(s->ScreenHas(c.title)) << c.keys;
    EXPECT_EQ(s->console().row(), c.row) << c.keys;
    // Up and Down never end a form, so nothing may be written.
    EXPECT_EQ(Files(), files) << c.keys << ": nothing built, written or printed";
  }
}

TEST_F(OutputFormsTest, ConditionThatIsNotLogicalHoldsTheCursor) {
  struct Case {
    std::string keys;
    int row;
  };
  // The conditions are numeric (AGE+1), an unknown name (NOSUCH), character (NAME) and malformed
  // ("AGE = ("); each must keep the cursor on its own row, 11 or 13.
  for (const Case& c : std::vector<Case>{{"<F3>NAME<Enter>X<Enter>AGE+1<Enter>", 11},
                                         {"<F3>NAME<Enter>X<Enter><Enter>NOSUCH<Enter>", 13},
                                         {"<F11>X<Enter><Enter>NAME<Enter>", 11},
                                         {"<F9><Enter><Enter><Enter>AGE = (<Enter>", 13}}) {
    auto s = Open();
    s->Run(c.keys);
    EXPECT_EQ(s->console().row(), c.row) << c.keys;
  }
}

TEST_F(OutputFormsTest, EscAfterTypingInEveryEntryBuildsNothingAndRestoresTheScreen) {
  // Each script fills every entry of its form and then presses Esc on the last one.
  for (const std::string keys : {"<F3>NAME<Enter>X<Enter>AGE>1<Enter>.T.<Enter>Y<Esc>",
                                 "<F11>X<Enter>NAME<Enter>AGE>1<Enter>.T.<Enter>N<Enter>Y<Esc>",
                                 "<F9>N<Enter>Y<Enter>X<Enter>NAME<Enter><Enter><Enter><Enter>H<Esc>"}) {
    auto s = Open();
    // Running with no keys draws the browse screen first, so the snapshot below is the idle screen
    // and not an empty one.
    s->Run("");
    CellGrid before = s->console().grid();
    const int row = s->console().row(), col = s->console().col();
    const std::string colour = s->console().ColourText();
    const std::set<std::string> files = Files();
    s->Run(keys);
    EXPECT_TRUE(s->console().grid() == before) << keys;
    EXPECT_EQ(s->console().row(), row);
    EXPECT_EQ(s->console().col(), col);
    EXPECT_EQ(s->console().ColourText(), colour);
    // The cursor shape must go back to 0 after the form's entries are left.
    EXPECT_EQ(s->console().cursor_shape(), 0);
    EXPECT_EQ(Files(), files) << keys;
    EXPECT_EQ(s->table().order(), nullptr);
  }
}

TEST_F(OutputFormsTest, F10TypesTheChosenFieldNameAtTheCursor) {
  auto s = Open();
  // Insert mode, the cursor between the brackets; the list's second field.
  s->Run("<F3>STR()<Left><Ins><F10><Down><Enter>,3<Enter>K<PgDn>");
  EXPECT_EQ(s->table().IndexKey(), "STR(AGE,3)");
  // The list offered every field of the table, in the table's order.
  EXPECT_EQ(s->session().run_state().Get<FieldPickerNames>().names,
            (std::vector<std::string>{"NAME", "AGE", "BORN", "OK"}));
}

TEST_F(OutputFormsTest, EscInTheFieldListTypesNothing) {
  auto s = Open();
  // Esc leaves the list with the key still NAME; Enter then moves on to the file name K.
  s->Run("<F3>NAME<F10><Down><Esc><Enter>K<PgDn>");
  EXPECT_EQ(s->table().IndexKey(), "NAME");
}

TEST_F(OutputFormsTest, LockHeldByAnotherStationRefusesEveryForm) {
  // A second handle on the same table holds the file lock for the whole test.
  auto other = Table::Open(path_);
  ASSERT_TRUE(other.ok());
  ASSERT_TRUE((*other)->LockFile().ok());
  // Each script gets as far as the build in its form.
  for (const std::string keys : {"<F3>NAME<Enter>X<PgDn>", "<F11>X<PgDn>", "<F9>N<Enter>Y<Enter>X<PgDn>"}) {
    const std::set<std::string> files = Files();
    auto s = Open();
    s->Run(keys);
    EXPECT_TRUE(s->ScreenHas("Database is being edited remotely")) << keys;
    EXPECT_TRUE(s->ScreenHas("can't perform request")) << keys;
    EXPECT_EQ(Files(), files) << keys;
  }
}

TEST_F(OutputFormsTest, TheOpenTableItsMemoAndItsIndexAreNeverWrittenOver) {
  std::vector<testing::FieldDefinition> fields = kFields;
  fields.push_back({"NOTES", 'M', 10});
  // The memo field makes the table have a memo file T.dbt beside it.
  testing::WriteTestTable(path_, fields, People());
  fs::rename(dir_ + "/T.dbt", dir_ + "/T.DBT");  // names typed in the forms are upper case
  {
    auto s = Open();
    // The index built here is kept only as bytes and as the target of the cases below; the block
    // ends the station before they run.
    s->Run("<F3>NAME<Enter>BYNAME<Enter><PgDn>");
    ASSERT_EQ(s->table().IndexKey(), "NAME");
  }
  // These bytes must be the same after every case.
  const std::string table = ReadFile(path_), memo = ReadFile(dir_ + "/T.DBT");
  const std::string index = ReadFile(dir_ + "/BYNAME.ntx");
  struct Case {
    std::string keys;
    std::string alert;
  };
  // Each case types a file name that is the open table, its memo file or the index in use, through
  // the index, export and print forms.
  for (const Case& c : std::vector<Case>{
           {"<F3>NAME<Enter>T.DBF<PgDn>", "The open table cannot be overwritten"},
           {"<F3>NAME<Enter>T.DBT<PgDn>", "The memo file of the open table cannot be"},
           {"<F3>UPPER(NAME)<Enter>BYNAME<PgDn>", "The index in use cannot be overwritten"},
           {"<F11>T.DBF<PgDn>", "The open table cannot be overwritten"},
           {"<F11>T.DBT<Enter><Enter><Enter><Enter><Enter>Y<PgDn>",
            "The memo file of the open table cannot be"},
           {"<F9>N<Enter>Y<Enter>T.DBF<PgDn>", "The open table cannot be overwritten"},
           {"<F9>N<Enter>Y<Enter>T.DBT<PgDn>", "The memo file of the open table cannot be"},
       }) {
    auto s = Open();
    // BYNAME is opened as the active order before each case, so it is the index in use.
    auto order = NtxOrder::Open(s->table(), dir_ + "/BYNAME.ntx");
    ASSERT_TRUE(order.ok());
    EXPECT_OK(s->table().SetOrder(std::move(*order)));
    s->Run(c.keys);
    EXPECT_TRUE(s->ScreenHas(c.alert)) << c.keys;
    EXPECT_TRUE(s->ScreenHas("choose another file name")) << c.keys;
    EXPECT_EQ(ReadFile(path_), table) << c.keys;
    EXPECT_EQ(ReadFile(dir_ + "/T.DBT"), memo) << c.keys;
    EXPECT_EQ(ReadFile(dir_ + "/BYNAME.ntx"), index) << c.keys;
  }
  // An index kept open beside the order (one other programs use) is as safe.
  fs::copy_file(dir_ + "/BYNAME.ntx", dir_ + "/KEPT.NTX");  // names typed in the forms are upper case
  // KEPT.NTX is added as an index beside the order instead of being set as the order, so the check
  // must cover every open index and not only the active one.
  auto s = Open();
  auto kept = NtxOrder::Open(s->table(), dir_ + "/KEPT.NTX");
  ASSERT_TRUE(kept.ok());
  s->table().AddIndex(std::move(*kept));
  s->Run("<F11>KEPT.NTX<PgDn>");
  EXPECT_TRUE(s->ScreenHas("The index in use cannot be overwritten"));
  EXPECT_EQ(ReadFile(dir_ + "/KEPT.NTX"), index);
}

// ---- Export form ------------------------------------------------------------------

TEST_F(OutputFormsTest, F11ToSdfWritesEveryFieldAtItsWidth) {
  // The file is OUT, the next four entries are passed over, and SDF is answered Y.
  auto s = Open();
  s->Run("<F11>OUT<Enter><Enter><Enter><Enter><Enter>Y<PgDn>");
  // SDF puts each field at its full width with no separator and ends each line with CR LF; the
  // date stays as YYYYMMDD, Lina's "?" comes out as F, and the deleted Zoe is written.
  EXPECT_EQ(ReadFile(dir_ + "/OUT.txt"),
            "Mara       4119830214T\r\n"
            "Abel        720170630F\r\n"
            "Zoe        1920050101T\r\n"
            "Lina        720170102F\r\n"
            "Bert       6319610911F\r\n");
}

TEST_F(OutputFormsTest, SdfWinsOverDelimitedAndConditionsSkipTheEntriesBehind) {
  auto s = Open();
  // DELIMITED answered Y while SDF was N, then SDF set to Y from below.
  // The cursor then goes from SDF past DELIMITED to WITH (DELIMITED is Y).
  s->Run("<F11>OUT<Enter>AGE<Enter><Enter><Enter><Enter><Enter>Y<Enter><Up><Up>Y<Enter>");
  EXPECT_EQ(s->console().row(), 16);
  EXPECT_EQ(s->console().col(), 35);
  // A form left by an exhausted script is gone: the whole sequence again.
  auto r = Open();
  r->Run("<F11>OUT<Enter>AGE<Enter><Enter><Enter><Enter><Enter>Y<Enter><Up><Up>Y<Enter><Enter>");
  // With SDF the fields are written without delimiters: AGE at its width of three, one line per
  // record.
  EXPECT_EQ(ReadFile(dir_ + "/OUT.txt"), " 41\r\n  7\r\n 19\r\n  7\r\n 63\r\n");
  // SDF Y with DELIMITED N: Enter on SDF passes over both and ends the form.
  auto t = Open();
  t->Run("<F11>S<Enter><Enter><Enter><Enter><Enter>Y<Enter>");
  EXPECT_TRUE(fs::exists(dir_ + "/S.txt"));
  // DELIMITED N: Enter on it passes over WITH and ends the form with a table copy.
  auto u = Open();
  u->Run("<F11>X<Enter><Enter><Enter><Enter><Enter>N<Enter>N<Enter>");
  EXPECT_TRUE(fs::exists(dir_ + "/X.dbf"));
}

TEST_F(OutputFormsTest, DelimitedWithTheTypedCharacterOrDoubleQuotes) {
  struct Case {
    std::string with;
    std::string first_line;
  };
  for (const Case& c :
       std::vector<Case>{{"", "\"Mara\",41\r\n"}, {"<Del>", "\"Mara\",41\r\n"}, {"'", "'Mara',41\r\n"}}) {
    auto s = Open();
    // The file is removed before each case so the check cannot read a file left by the case
    // before.
    fs::remove(dir_ + "/OUT.txt");
    // Entries: file OUT, fields NAME,AGE, two conditions passed over, the fifth entry Y, SDF N,
    // DELIMITED Y, then WITH.
    s->Run("<F11>OUT<Enter>NAME,AGE<Enter><Enter><Enter>Y<Enter>N<Enter>Y<Enter>" + c.with + "<Enter>");
    std::string out = ReadFile(dir_ + "/OUT.txt");
    // Only the first line is compared: the name is quoted and trimmed, the number is written
    // without its leading blank.
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), c.first_line) << c.with;
  }
}

TEST_F(OutputFormsTest, TableCopyReadsBackWithTheSameValuesInTheTypedOrder) {
  auto s = Open();
  // Without SDF the export is a table copy; the blanks after the comma are dropped.
  s->Run("<F11>COPY<Enter>AGE,  NAME<PgDn>");
  // The deleted record stays marked; the two fields come in typed order.
  EXPECT_EQ(CommandOutput(testing::ToolsDir() + "/dbf-dump " + dir_ + "/COPY.dbf"),
            "{\"fields\": [[\"AGE\", \"N\", 3, 0], [\"NAME\", \"C\", 10, 0]], \"records\": 5}\n"
            "{\"recno\": 1, \"deleted\": false, \"values\": {\"AGE\": 41, \"NAME\": \"Mara\"}}\n"
            "{\"recno\": 2, \"deleted\": false, \"values\": {\"AGE\": 7, \"NAME\": \"Abel\"}}\n"
            "{\"recno\": 3, \"deleted\": true, \"values\": {\"AGE\": 19, \"NAME\": \"Zoe\"}}\n"
            "{\"recno\": 4, \"deleted\": false, \"values\": {\"AGE\": 7, \"NAME\": \"Lina\"}}\n"
            "{\"recno\": 5, \"deleted\": false, \"values\": {\"AGE\": 63, \"NAME\": \"Bert\"}}\n");
  // All fields: the same values as the source, field by field.
  s->Run("<F11>WHOLE<PgDn>");
  // The dbf-dump tool prints the structure line and then one line per record, so equal dumps mean
  // equal fields and values.
  std::string whole = CommandOutput(testing::ToolsDir() + "/dbf-dump " + dir_ + "/WHOLE.dbf");
  std::string source = CommandOutput(testing::ToolsDir() + "/dbf-dump " + path_);
  EXPECT_EQ(whole, source);
  // Six lines are the structure line and the five records.
  EXPECT_EQ(std::count(source.begin(), source.end(), '\n'), 6);
}

TEST_F(OutputFormsTest, AllNCopiesFromTheCurrentRecordAndTheRecordStaysCurrent) {
  auto s = Open();
  // Two Downs make record 3 (Zoe) current; the fifth entry is answered N, so the copy starts there
  // and takes Zoe, Lina and Bert.
  s->Run("<Down><Down><F11>OUT<Enter>NAME<Enter><Enter><Enter>N<Enter>Y<PgDn>");
  EXPECT_EQ(ReadFile(dir_ + "/OUT.txt"), "Zoe       \r\nLina      \r\nBert      \r\n");
  EXPECT_EQ(s->table().RecNo(), 3u);
  // The fifth entry is left as it is this time, and the export starts from the first record.
  s->Run("<F11>ALL<Enter>NAME<Enter><Enter><Enter><Enter>Y<PgDn>");
  // The first 12 bytes are NAME at its width of 10 followed by CR LF.
  EXPECT_EQ(ReadFile(dir_ + "/ALL.txt").substr(0, 12), "Mara      \r\n");
  EXPECT_EQ(s->table().RecNo(), 3u);
}

TEST_F(OutputFormsTest, NoRecordMeetingForStillMakesTheFile) {
  auto s = Open();
  // No record is older than 100, so the SDF export has nothing to write.
  s->Run("<F11>NONE<Enter><Enter>AGE > 100<Enter><Enter><Enter>Y<PgDn>");
  ASSERT_TRUE(fs::exists(dir_ + "/NONE.txt"));
  EXPECT_EQ(ReadFile(dir_ + "/NONE.txt"), "");
}

TEST_F(OutputFormsTest, UnknownFieldNameIsToldAndNothingIsWritten) {
  auto s = Open();
  // The field list names a field the table does not have.
  s->Run("<F11>OUT<Enter>NAME,NOSUCH<PgDn>");
  EXPECT_TRUE(s->ScreenHas("The data cannot be exported"));
  EXPECT_FALSE(fs::exists(dir_ + "/OUT.dbf"));
}

// ---- Print form -------------------------------------------------------------------

std::vector<testing::TestRecord> Numbered(int count) {
  std::vector<testing::TestRecord> records;
  for (int i = 1; i <= count; ++i) {
    std::string n = std::to_string(i);
    records.push_back({{"N" + n, std::string(3 - n.size(), ' ') + n, "20240101", "T"}});
  }
  return records;
}

// The pages of a listing: what follows each form feed.
std::vector<std::string> Pages(const std::string& listing) {
  // Text before the first form feed is dropped, and the last page runs to the end. For "\n\fA\fB"
  // the pages are "A" and "B".
  std::vector<std::string> pages;
  size_t at = listing.find('\f');
  while (at != std::string::npos) {
    size_t next = listing.find('\f', at + 1);
    pages.push_back(listing.substr(at + 1, next == std::string::npos ? next : next - at - 1));
    at = next;
  }
  return pages;
}

// Only lines that start with N and a digit are counted, so the column line "NAME AGE" is never
// taken for a record.
int RecordLines(const std::string& page) {
  int lines = 0;
  for (size_t at = page.find("\nN"); at != std::string::npos; at = page.find("\nN", at + 1)) {
    if (at + 2 < page.size() && std::isdigit(static_cast<unsigned char>(page[at + 2]))) ++lines;
  }
  return lines;
}

// 71 blanks, "Pag." and the number right-aligned in three places, 78 characters in all; page 2
// ends in "Pag.  2".
std::string PageLine(int page) {
  std::string number = std::to_string(page);
  return std::string(78 - 4 - 3, ' ') + "Pag." + std::string(3 - number.size(), ' ') + number;
}

// A record line of a Numbered table: NAME C(10) and AGE N(3), each value
// followed by two blanks.
std::string NumberedLine(int i) {
  std::string name = "N" + std::to_string(i), age = std::to_string(i);
  return "\n" + name + std::string(10 - name.size(), ' ') + "  " + std::string(3 - age.size(), ' ') + age +
         "  ";
}

// The text is cut to the length of the expected value so that a mismatch shows only the part
// compared; a shorter text is kept whole.
std::string Prefix(const std::string& text, const std::string& expected) {
  return text.substr(0, expected.size());
}

// The page number line and the column line are always there; each header takes one more line.
TEST_F(OutputFormsTest, ListingPagesHold53RecordsWithBothHeadersAnd55WithNone) {
  testing::WriteTestTable(path_, kFields, Numbered(120));
  auto s = Open();
  // Printing to the file TWO with the fields NAME,AGE and the two headers First and Second; the
  // second run prints the same fields to NONE with no headers.
  s->Run("<F9>N<Enter>Y<Enter>TWO<Enter>NAME,AGE<Enter><Enter><Enter><Enter>First<Enter>Second<Enter>");
  s->Run("<F9>N<Enter>Y<Enter>NONE<Enter>NAME,AGE<Enter><Enter><Enter><Enter><Enter><Enter>");
  const std::string two = ReadFile(dir_ + "/TWO.prn"), none = ReadFile(dir_ + "/NONE.prn");
  std::vector<int> per_page;
  for (const std::string& page : Pages(two)) per_page.push_back(RecordLines(page));
  // With both headers a page holds 53 records; 120 records make 53 + 53 + 14.
  EXPECT_EQ(per_page, (std::vector<int>{53, 53, 14}));
  per_page.clear();
  for (const std::string& page : Pages(none)) per_page.push_back(RecordLines(page));
  // With no headers a page holds 55; 120 make 55 + 55 + 10.
  EXPECT_EQ(per_page, (std::vector<int>{55, 55, 10}));

  // The first page, byte for byte: the listing starts with a line break and
  // the form feed; every value is followed by two blanks.
  const std::string header1 = "First" + std::string(127, ' '), header2 = "Second" + std::string(126, ' ');
  const std::string first = "\n\f\n" + PageLine(1) + "\n" + header1 + "\n" + header2 + "\nNAME AGE " +
                            NumberedLine(1) + NumberedLine(2);
  EXPECT_EQ(Prefix(two, first), first);
  // The second page begins with a line break and a page number line of 78 characters, which is 80
  // characters in all.
  EXPECT_EQ(Pages(two)[1].substr(0, 80), "\n" + PageLine(2) + "\n");
  // No closing line break or form feed.
  EXPECT_EQ(two.substr(two.size() - NumberedLine(120).size()), NumberedLine(120));
  const std::string plain = "\n\f\n" + PageLine(1) + "\nNAME AGE " + NumberedLine(1);
  EXPECT_EQ(Prefix(none, plain), plain);
}

TEST_F(OutputFormsTest, EachPrintJobStartsAtPageOneWithItsOwnFields) {
  testing::WriteTestTable(path_, kFields, Numbered(60));
  auto s = Open();
  // The first job prints AGE alone; the second gives no field list at all.
  s->Run("<F9>N<Enter>Y<Enter>ONE<Enter>AGE<PgDn>");
  s->Run("<F9>N<Enter>Y<Enter>TWO<PgDn>");
  const std::string one = ReadFile(dir_ + "/ONE.prn"), two = ReadFile(dir_ + "/TWO.prn");
  // Page one again, with only the AGE column.
  const std::string ages = "\n\f\n" + PageLine(1) + "\nAGE \n  1  \n  2  \n";
  EXPECT_EQ(Prefix(one, ages), ages);
  // The second job has every field, not the AGE of the job before; the date is shown as DD-MM-YYYY
  // and the logical field as .T.
  const std::string all = "\n\f\n" + PageLine(1) + "\nNAME AGE BORN OK " + NumberedLine(1) +
                          "01-01-2024  .T.  " + NumberedLine(2);
  EXPECT_EQ(Prefix(two, all), all);
  // Sixty records without headers fill one page of 55 and five on a second.
  EXPECT_EQ(Pages(two).size(), 2u);
  // The count of print jobs is 2 after both runs.
  EXPECT_EQ(s->session().run_state().Get<PrintJobState>().jobs, 2);
}

TEST_F(OutputFormsTest, NoRecordInScopeWritesAnEmptyFileAndNeitherDestinationWritesNothing) {
  auto s = Open();
  // No record is older than 100, so the file is made and left empty.
  s->Run("<F9>N<Enter>Y<Enter>EMPTY<Enter><Enter>AGE > 100<PgDn>");
  ASSERT_TRUE(fs::exists(dir_ + "/EMPTY.prn"));
  EXPECT_EQ(ReadFile(dir_ + "/EMPTY.prn"), "");
  const std::set<std::string> files = Files();
  // A spooler that does not exist would bring an alert if it were started.
  s->session().run_state().Get<PrintJobState>().spooler = {"/nonexistent/spooler"};
  // PRN N and FILE N name no destination, so the job must end with no file and no spooler run.
  s->Run("<F9>N<Enter>N<PgDn>");
  EXPECT_EQ(Files(), files);
  EXPECT_FALSE(s->ScreenHas("not printed"));
}

TEST_F(OutputFormsTest, AllNPrintsFromTheCurrentRecordWhichStaysCurrent) {
  auto s = Open();
  // Three Downs make record 4 (Lina) current; with NAME alone and the ALL entry answered N, Lina
  // and Bert are printed.
  s->Run("<Down><Down><Down><F9>N<Enter>Y<Enter>REST<Enter>NAME<Enter><Enter><Enter>N<PgDn>");
  EXPECT_EQ(ReadFile(dir_ + "/REST.prn"), "\n\f\n" + PageLine(1) + "\nNAME \nLina        \nBert        ");
  EXPECT_EQ(s->table().RecNo(), 4u);
  auto other = Table::Open(path_);
  ASSERT_TRUE(other.ok());
  // The second handle gets the lock, so the print job did not keep it.
  EXPECT_TRUE((*other)->LockFile().ok());
}

// A wheel turned as the form opens sends its reports into it: the form does
// not take the mouse, so they neither move in it nor end it and print.
TEST_F(OutputFormsTest, MouseReportsInThePrintFormChangeNothing) {
  for (const std::string typed : {"", "<Esc>"}) {
    auto s = Open();
    // Mouse reporting is on, so the wheel and click reports come in as input after F9.
    s->console().SetMouse(true);
    s->session().run_state().Get<PrintJobState>().spooler = {"sh", "-c", "cat > " + dir_ + "/spooled"};
    s->screen().Type("<F9>");
    s->screen().Feed(testing::kWheelAndClickReports);
    s->Run(typed);
    if (typed.empty()) {
      EXPECT_TRUE(s->ScreenHas("Print data"));
      EXPECT_EQ(s->console().row(), 6);  // still in the first entry, PRN
      EXPECT_EQ(s->console().col(), 33);
    }
    // Neither case may start the spooler.
    EXPECT_FALSE(fs::exists(dir_ + "/spooled")) << typed;
  }
}

TEST_F(OutputFormsTest, PrinterCursorPassesOverFileAndName) {
  auto s = Open();
  // Enter on PRN with its Y left in place goes to the field list on row 9.
  s->Run("<F9><Enter>");
  EXPECT_EQ(s->console().row(), 9);  // from PRN straight to FIELDS
  auto t = Open();
  t->Run("<F9>N<Enter><Enter>");
  EXPECT_EQ(t->console().row(), 9);  // FILE N: past the name
}

TEST_F(OutputFormsTest, PrinterGetsTheSameBytesAsTheFile) {
  auto s = Open();
  // The first run prints on the spooler; the second writes the same fields and header to the file
  // SAME.
  s->session().run_state().Get<PrintJobState>().spooler = {"sh", "-c", "cat > " + dir_ + "/spooled"};
  s->Run("<F9><Enter>NAME,OK<Enter><Enter><Enter><Enter>Top<Enter><Enter>");
  s->Run("<F9>N<Enter>Y<Enter>SAME<Enter>NAME,OK<Enter><Enter><Enter><Enter>Top<Enter><Enter>");
  EXPECT_FALSE(ReadFile(dir_ + "/spooled").empty());
  // The check for an empty spooled file comes first so that an empty job cannot match an empty
  // file.
  EXPECT_EQ(ReadFile(dir_ + "/spooled"), ReadFile(dir_ + "/SAME.prn"));
}

TEST_F(OutputFormsTest, MissingOrFailingSpoolerIsTold) {
  struct Case {
    std::vector<std::string> spooler;
    std::string alert;
  };
  // The first spooler does not exist; the second writes a line to its error output and exits with
  // 1, and that line must appear in the alert.
  for (const Case& c : std::vector<Case>{{{"/nonexistent/lp"}, "No printer"},
                                         {{"sh", "-c", "echo queue is down >&2; exit 1"}, "queue is down"}}) {
    auto s = Open();
    s->session().run_state().Get<PrintJobState>().spooler = c.spooler;
    // PgDn on the first entry prints at once with every entry left as it is.
    s->Run("<F9><PgDn>");
    EXPECT_TRUE(s->ScreenHas("The listing was not printed")) << c.alert;
    EXPECT_TRUE(s->ScreenHas(c.alert)) << c.alert;
    // The lock went before the alert.
    auto other = Table::Open(path_);
    // The second handle locks the table while the alert is still on screen.
    EXPECT_TRUE((*other)->LockFile().ok());
  }
}

TEST_F(OutputFormsTest, AListingTheSpoolerRefusesIsKeptInANewFile) {
  // An older listing already has the name unprinted.prn.
  std::ofstream(dir_ + "/unprinted.prn") << "an earlier one";
  auto s = Open();
  // This spooler takes in the whole listing and then fails with exit code 3.
  s->session().run_state().Get<PrintJobState>().spooler = {"sh", "-c", "cat >/dev/null; exit 3"};
  s->Run("<F9><Enter>NAME,OK<Enter><Enter><Enter><Enter>Top<Enter><Enter>");
  // The name taken is unprinted-2.prn, because unprinted.prn already exists.
  EXPECT_TRUE(s->ScreenHas("The listing is kept in"));
  EXPECT_TRUE(s->ScreenHas("unprinted-2.prn."));
  s->Run("<F9>N<Enter>Y<Enter>SAME<Enter>NAME,OK<Enter><Enter><Enter><Enter>Top<Enter><Enter>");
  // The same listing as the second job wrote to its file.
  std::string kept = ReadFile(dir_ + "/unprinted-2.prn"), filed = ReadFile(dir_ + "/SAME.prn");
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept, filed);
  // The older listing is not written over.
  EXPECT_EQ(ReadFile(dir_ + "/unprinted.prn"), "an earlier one");
}

TEST_F(OutputFormsTest, PrintFileReplacesAnOlderOneWhole) {
  // The old file is longer than the new listing, so any bytes left over would show after it.
  std::ofstream(dir_ + "/OLD.prn")
      << "an older listing that is longer than the new one will be, by far, surely";
  auto s = Open();
  s->Run("<F9>N<Enter>Y<Enter>OLD<Enter>AGE<Enter>AGE > 60<PgDn>");
  EXPECT_EQ(ReadFile(dir_ + "/OLD.prn"), "\n\f\n" + PageLine(1) + "\nAGE \n 63  ");
  // The temporary file used while writing must be gone after the run.
  for (const std::string& name : Files()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST_F(OutputFormsTest, AFileThatCannotTakeItsNameLeavesTheOlderOneAndNoTrace) {
  struct Case {
    // Each case calls the form directly with its own env instead of through the screen keys.
    void (*form)(Session&, Env*);
    std::string keys;
    std::string file;
    std::string alert;
  };
  for (const Case& c : std::vector<Case>{
           {&AskAndBuildIndex, "NAME<Enter>OLD<PgDn>", "OLD.ntx", "The index cannot be built"},
           {&AskAndExport, "OLD<Enter><Enter><Enter><Enter><Enter>Y<PgDn>", "OLD.txt",
            "The data cannot be exported"},
           {&AskAndPrint, "N<Enter>Y<Enter>OLD<PgDn>", "OLD.prn", "The listing was not printed"},
       }) {
    // An older file already has the final name; it must stay as it is when the rename fails.
    std::ofstream(dir_ + "/" + c.file) << "older";
    const std::set<std::string> files = Files();
    auto s = Open();
    testing::FaultyEnv env;
    env.fail_renames = true;
    s->screen().Type(c.keys);
    // The form ends by waiting for a key to close its alert, and the script runs out there.
    EXPECT_THROW(c.form(s->session(), &env), ScriptExhausted) << c.file;  // the alert waits
    EXPECT_TRUE(s->ScreenHas(c.alert)) << c.file;
    EXPECT_EQ(ReadFile(dir_ + "/" + c.file), "older");
    // The temporary file must be removed when the rename fails.
    EXPECT_EQ(Files(), files) << c.file;
    EXPECT_EQ(s->table().order(), nullptr);
  }
}

// ---- Files the forms write --------------------------------------------------------

TEST_F(OutputFormsTest, NamesWithAFolderOrOnlyAnExtensionAreRefused) {
  // The parent of the test folder is where a name starting with "../" would land.
  const std::string parent = fs::path(dir_).parent_path().string();
  // The tag is built from the process number so that a file it names in a shared folder is not
  // likely to belong to anyone else.
  const std::string tag = "Q" + std::to_string(::getpid() % 1000);  // rarely met in shared folders
  struct Form {
    std::string before, after;
  };
  const Form forms[] = {
      {"<F3>NAME<Enter>", "<PgDn>"}, {"<F11>", "<PgDn>"}, {"<F9>N<Enter>Y<Enter>", "<PgDn>"}};
  for (const Form& form : forms) {
    // Names that climb out of the folder, start at the root, are the root alone or are only an
    // extension.
    for (const std::string& name : {"../" + tag, "/" + tag, std::string("/"), std::string(".TXT")}) {
      const std::set<std::string> files = Files();
      auto s = Open();
      s->Run(form.before + name + form.after);
      EXPECT_TRUE(s->ScreenHas("The file name must be a name alone")) << form.before << name;
      EXPECT_TRUE(s->ScreenHas("no \"/\" and not only an extension")) << form.before << name;
      EXPECT_EQ(Files(), files) << form.before << name;
      // The parent is shared with other tests running at the same time, so
      // only the names this test could have written are looked for there.
      for (const char* extension : {".ntx", ".txt", ".dbf", ".prn"}) {
        EXPECT_FALSE(fs::exists(parent + "/" + tag + extension)) << form.before << name;
        EXPECT_FALSE(fs::exists("/" + tag + extension)) << form.before << name;
      }
      EXPECT_EQ(s->table().order(), nullptr);
    }
  }
}

// What each writer makes, for the cases below: the keys that run it and
// the files it writes.
struct Writer {
  // The keys that make the main screen run the writer.
  std::string keys;
  // The files the run must write; the first of them must not be empty.
  std::vector<std::string> files;
};

std::vector<Writer> Writers() {
  // F11 without SDF writes a table copy, which brings a memo file only when the table has a memo
  // field; F6 writes an HTML page named after the table.
  return {{"<F3>NAME<Enter>OUT<PgDn>", {"OUT.ntx"}},
          {"<F11>OUT<Enter><Enter><Enter><Enter><Enter>Y<PgDn>", {"OUT.txt"}},
          {"<F11>OUT<PgDn>", {"OUT.dbf", "OUT.dbt"}},
          {"<F9>N<Enter>Y<Enter>OUT<PgDn>", {"OUT.prn"}},
          {"<F6><Enter>", {"T.html"}}};
}

TEST_F(OutputFormsTest, NoWriterFollowsALinkPlantedAtItsTemporaryOrItsFinalName) {
  std::vector<testing::FieldDefinition> fields = kFields;
  fields.push_back({"NOTES", 'M', 10});
  testing::WriteTestTable(path_, fields, People());
  // The links point into this folder, so a writer that followed one would change files there.
  const std::string bait = testing::ScratchDir();
  for (const Writer& writer : Writers()) {
    std::vector<testing::PlantedLinks> links;
    // The same names are used for each file, so the links from one writer must be removed before
    // the next one runs.
    for (const std::string& file : writer.files) links.emplace_back(dir_ + "/" + file, bait);
    auto s = Open();
    s->Run(writer.keys);
    for (const testing::PlantedLinks& link : links) {
      EXPECT_TRUE(link.TargetsUntouched()) << link.final_path;
      // The final name must now be a plain file that took the place of the link.
      EXPECT_TRUE(testing::IsRegularFile(link.final_path)) << link.final_path;
      // The planted temporary link is still a link, so the writer made its temporary file under
      // another name.
      EXPECT_TRUE(testing::IsLink(link.planted_temporary())) << link.final_path;
    }
    EXPECT_GT(fs::file_size(dir_ + "/" + writer.files[0]), 0u) << writer.keys;
    for (const std::string& name : Files())
      EXPECT_TRUE(name.find(".tmp") == std::string::npos || testing::IsLink(dir_ + "/" + name)) << name;
    for (const testing::PlantedLinks& link : links) {
      fs::remove(link.final_path);
      fs::remove(link.planted_temporary());
    }
  }
}

// Notes which files were created new through Env and which took a name.
class WatchingEnv : public testing::ForwardingEnv {
 public:
  // Every path passed to CreateNew is recorded as it was given.
  Result<std::unique_ptr<File>> CreateNew(const std::string& path) override {
    created.insert(path);
    return ForwardingEnv::CreateNew(path);
  }
  Status Rename(const std::string& from, const std::string& to) override {
    // Keyed by the file name of the target, so a test can look up "OUT.ntx" and find the path it
    // was renamed from.
    renamed[fs::path(to).filename().string()] = from;
    return ForwardingEnv::Rename(from, to);
  }
  std::set<std::string> created;
  std::map<std::string, std::string> renamed;  // file name taken -> the name it had
};

// Every file a form writes was created new through Env (exclusively, no
// link followed) under another name and then took its own.
TEST_F(OutputFormsTest, EveryFileAFormWritesIsCreatedNewThroughEnvAndThenNamed) {
  std::vector<testing::FieldDefinition> fields = kFields;
  fields.push_back({"NOTES", 'M', 10});
  testing::WriteTestTable(path_, fields, People());
  struct Case {
    void (*form)(Session&, Env*);
    std::string keys;
    std::vector<std::string> files;
  };
  for (const Case& c : std::vector<Case>{
           {&AskAndBuildIndex, "NAME<Enter>OUT<PgDn>", {"OUT.ntx"}},
           {&AskAndExport, "OUT<Enter><Enter><Enter><Enter><Enter>Y<PgDn>", {"OUT.txt"}},
           {&AskAndExport, "OUT<PgDn>", {"OUT.dbf", "OUT.dbt"}},
           {&AskAndPrint, "N<Enter>Y<Enter>OUT<PgDn>", {"OUT.prn"}},
           {&GenerateHtmlTable, "<Enter>", {"T.html"}},
       }) {
    // The form is called directly with the watching env so that every create and rename goes
    // through it.
    auto s = Open();
    WatchingEnv env;
    s->screen().Type(c.keys);
    c.form(s->session(), &env);
    for (const std::string& file : c.files) {
      ASSERT_TRUE(env.renamed.count(file)) << file;
      // The name a file was renamed from must be one that was made with CreateNew.
      EXPECT_TRUE(env.created.count(env.renamed[file])) << file << " from " << env.renamed[file];
      EXPECT_TRUE(testing::IsRegularFile(dir_ + "/" + file)) << file;
    }
  }
}

// The temporary name a process `pid` of this host writes `file` under.
std::string TemporaryNameOf(const std::string& file, int pid) {
  // A hidden name made of the file, the host name, the process number and ".0.tmp"; OUT.ntx
  // written by process 42 gets ".OUT.ntx.<host>.42.0.tmp". The cleanup only finds what the child
  // leaves if this matches the writers' scheme.
  return "." + file + "." + TemporaryNameHost() + "." + std::to_string(pid) + ".0.tmp";
}

// A run killed while it wrote (here: a process that made its temporary
// file and ended without a word) leaves the file; the next run of the same
// output removes it, and no file of a running process.
TEST_F(OutputFormsTest, TheNextRunRemovesWhatAKilledRunLeft) {
  std::vector<testing::FieldDefinition> fields = kFields;
  fields.push_back({"NOTES", 'M', 10});
  testing::WriteTestTable(path_, fields, People());
  for (const Writer& writer : Writers()) {
    std::vector<std::string> left;
    for (const std::string& file : writer.files) {
      // The child makes the temporary file under its own process number with O_EXCL, writes four
      // bytes, and exits without removing it.
      const pid_t child = ::fork();
      if (child == 0) {
        const std::string name = dir_ + "/" + TemporaryNameOf(file, ::getpid());
        const int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
        ::_exit(fd >= 0 && ::write(fd, "half", 4) == 4 ? 0 : 1);
      }
      int status = 0;
      // Waiting for the child ensures that its process has ended before the run, so its file
      // belongs to no running process.
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_EQ(status, 0);
      // In the parent the child's number is `child`, the same number the child used for the name.
      left.push_back(TemporaryNameOf(file, child));
      ASSERT_TRUE(Files().count(left.back())) << left.back();
    }
    // The parent of this test runs: its file stays.
    const std::string running = TemporaryNameOf(writer.files[0], ::getppid());
    testing::WriteFile(dir_ + "/" + running, "running");
    auto s = Open();
    s->Run(writer.keys);
    const std::set<std::string> files = Files();
    // Every file left by an ended child must be gone after one run of the same writer.
    for (const std::string& name : left) EXPECT_EQ(files.count(name), 0u) << name;
    EXPECT_EQ(files.count(running), 1u) << writer.keys;
    fs::remove(dir_ + "/" + running);
  }
}

TEST_F(OutputFormsTest, AFullDiskAlertNamesThePrintFileNotItsTemporaryName) {
  auto s = Open();
  testing::FaultyEnv env;
  // Zero writes before failure makes the first write of the listing fail.
  env.writes_until_failure = 0;
  s->screen().Type("N<Enter>Y<Enter>FULL<PgDn>");
  EXPECT_THROW(AskAndPrint(s->session(), &env), ScriptExhausted);  // the alert waits
  // The alert names FULL.prn, the name that was typed.
  EXPECT_TRUE(s->ScreenHas("FULL.prn: cannot be written: disk full"));
  EXPECT_FALSE(s->ScreenHas(".tmp"));
  // Only the table remains, so the temporary file was removed after the failed write.
  EXPECT_EQ(Files(), (std::set<std::string>{"T.DBF"}));
}

TEST_F(OutputFormsTest, TheSpoolerRunsWithoutTheFileLockUntilItsLimitOrEsc) {
  for (const bool esc : {false, true}) {
    // The kept listing must be able to take the name unprinted.prn in each round.
    fs::remove(dir_ + "/unprinted.prn");
    auto s = Open();
    s->session().run_state().Get<PrintJobState>().spooler = {testing::EndlessSpooler(dir_)};
    testing::FakeClockEnv env;
    bool lock_free = false;
    // On the first pause another handle tries the table's lock, to learn whether the job let go of
    // it while the spooler runs.
    env.on_pause = [&] {
      if (env.pauses != 1) return;
      auto other = Table::Open(path_);
      lock_free = other.ok() && (*other)->LockFile().ok();
    };
    // With Esc typed ahead, the job is stopped before it pauses even once.
    s->screen().Type(esc ? "<PgDn><Esc>" : "<PgDn>");
    EXPECT_THROW(AskAndPrint(s->session(), &env), ScriptExhausted);  // the alert waits
    EXPECT_TRUE(s->ScreenHas("The listing was not printed")) << esc;
    EXPECT_TRUE(s->ScreenHas(esc ? "was cancelled" : "did not finish within 30 seconds")) << esc;
    EXPECT_TRUE(s->ScreenHas("listing is kept in unprinted.prn.")) << esc;
    EXPECT_NE(ReadFile(dir_ + "/unprinted.prn").find(PageLine(1)), std::string::npos) << esc;
    // Without Esc the job pauses 600 times before the limit of 30 seconds ends it.
    EXPECT_EQ(env.pauses, esc ? 0 : 600);
    EXPECT_TRUE(esc || lock_free);
    auto other = Table::Open(path_);
    // After the alert, the lock can again be taken by another handle.
    EXPECT_TRUE((*other)->LockFile().ok()) << esc;
  }
}

}  // namespace
}  // namespace quillon
