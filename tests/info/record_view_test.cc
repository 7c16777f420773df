// The record detail view on the main screen: the record text of each field
// type, memo lines and wrapping, paging past either end, the keys that open
// other windows and return to the same list, F8, the ways out, and the
// colour and grid as they were.
#include "info/record_view.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine/ntx/create_index.h"
#include "support/expect_ok.h"
#include "support/headless_session.h"
#include "support/run_command.h"
#include "support/station.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::FieldDefinition;
using testing::Station;

const std::vector<FieldDefinition> kFields = {
    {"NAME", 'C', 10}, {"BORN", 'D', 8}, {"SALARY", 'N', 9, 2}, {"MARRIED", 'L', 1}};

class RecordViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = testing::ScratchDir() + "/t.dbf";
    // The salary of the first record is stored as another program may
    // write it, not in the field's standard text.
    testing::WriteTestTable(path_, kFields,
                            {{{"John", "19700512", "1234.5", "T"}},
                             {{"Mary", "19821130", "  -17.25", "F"}},
                             {{"Ann", "        ", "         ", "?"}}});
  }

  // `length` cells of a row from a column, as UTF-8.
  static std::string Slice(const Station& s, int row, int col, int length) {
    std::string out;
    for (int c = col; c < col + length; ++c) AppendUtf8(out, s.screen().screen().at(row, c).glyph);
    return out;
  }
  // The list line at a screen row: columns 1 to 77, trailing blanks cut.
  static std::string Line(const Station& s, int row) {
    std::string line = Slice(s, row, 1, 77);
    return line.substr(0, line.find_last_not_of(' ') + 1);
  }
  static std::vector<std::string> Lines(const Station& s) {
    std::vector<std::string> lines;
    for (int row = 2; row <= 22; ++row) lines.push_back(Line(s, row));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }
  static int HighlightRow(const Station& s) {
    for (int row = 2; row <= 22; ++row) {
      if (s.screen().ColourAt(row, 40) == Colour{0, 7}) return row;
    }
    return -1;
  }

  // A station that ran the main loop on `keys` until they ran out. A view
  // left by the end of the keys cannot be continued: the next Run starts
  // the main loop afresh, so every check types its whole way from the grid.
  std::unique_ptr<Station> After(const std::string& keys) {
    auto s = std::make_unique<Station>(path_);
    EXPECT_FALSE(s->Run(keys)) << keys;
    return s;
  }

  std::string path_;
};

TEST_F(RecordViewTest, ShowsEachFieldAsNameEqualsValue) {
  Station s(path_);
  ASSERT_FALSE(s.Run("<F4>"));
  EXPECT_EQ(Slice(s, 2, 1, 23), "NAME       = John      ");
  EXPECT_EQ(Lines(s), (std::vector<std::string>{"NAME       = John", "BORN       = 12-05-1970",
                                                "SALARY     =   1234.50", "MARRIED    = Y"}));
  EXPECT_EQ(s.screen().ColourAt(2, 1), (Colour{0, 7}));   // "N/W": the first item highlighted
  EXPECT_EQ(s.screen().ColourAt(3, 1), (Colour{11, 1}));  // "BG+/B"
  EXPECT_EQ(s.screen().ColourAt(22, 77), (Colour{11, 1}));
  EXPECT_EQ(Slice(s, 24, 24, 6), "Table ");
  EXPECT_EQ(Slice(s, 24, 40, 6), "      ");
  EXPECT_EQ(Slice(s, 24, 48, 6), "      ");

  EXPECT_EQ(Lines(*After("<F4><PgDn>")),
            (std::vector<std::string>{"NAME       = Mary", "BORN       = 30-11-1982",
                                      "SALARY     =    -17.25", "MARRIED    = N"}));
  EXPECT_EQ(Lines(*After("<F4><PgDn><PgDn>")),
            (std::vector<std::string>{"NAME       = Ann", "BORN       =   -  -", "SALARY     =      0.00",
                                      "MARRIED    = N"}));
}

TEST_F(RecordViewTest, NumbersAreShownFromTheirStoredDigits) {
  // 20 significant digits: more than a double holds.
  testing::WriteTestTable(path_, {{"BIG", 'N', 20, 2}, {"WHOLE", 'N', 5}},
                          {{{"12345678901234567.89", "  12."}}, {{"98765432109876543.2", "  -.5"}}});
  auto table = Table::Open(path_);
  ASSERT_TRUE(table.ok());
  ASSERT_TRUE((*table)->GoTo(1).ok());
  EXPECT_EQ(RecordText(**table, "dd-mm-yyyy"), "BIG        = 12345678901234567.89\r\nWHOLE      =    12\r\n");
  // Digits not in the field's standard text go through the engine's reading.
  ASSERT_TRUE((*table)->GoTo(2).ok());
  const std::string text = RecordText(**table, "dd-mm-yyyy");
  EXPECT_EQ(text.substr(text.find("WHOLE")), "WHOLE      = " + NumberText((*table)->FieldGet(2)) + "\r\n");
  EXPECT_EQ(text.find("-.5"), std::string::npos);
  EXPECT_EQ(text.substr(0, 13), "BIG        = ");
  EXPECT_EQ(text.size(), 13u + 20 + 2 + 13 + 5 + 2);
}

TEST_F(RecordViewTest, MemoLinesAndLongValuesMakeTheirOwnItems) {
  testing::WriteTestTable(path_, {{"NAME", 'C', 80}, {"NOTES", 'M', 10}},
                          {{{std::string(64, 'x') + " tail", "first\r\nsecond\r\nthird"}}});
  Station s(path_);
  ASSERT_FALSE(s.Run("<F4>"));
  EXPECT_EQ(Lines(s), (std::vector<std::string>{"NAME       = " + std::string(64, 'x'), "tail",
                                                "NOTES      = first", "second", "third"}));
}

TEST_F(RecordViewTest, ControlBytesShowAsTheirGlyphs) {
  testing::WriteTestTable(path_, {{"NAME", 'C', 6}}, {{{std::string("a\x01\x1b\x07z", 5)}}});
  Station s(path_);
  ASSERT_FALSE(s.Run("<F4>"));
  EXPECT_EQ(Line(s, 2), "NAME       = a☺←•z");
}

TEST_F(RecordViewTest, PagesPastTheLastRecordAndStopsAtTheFirst) {
  auto first = After("<F4><PgUp>");
  EXPECT_EQ(Line(*first, 2), "NAME       = John");
  EXPECT_EQ(first->Status(), "          Record:      1/     3");
  auto past = After("<F4><PgDn><PgDn><PgDn>");
  EXPECT_EQ(Lines(*past), (std::vector<std::string>{"NAME       =", "BORN       =   -  -",
                                                    "SALARY     =      0.00", "MARRIED    = N"}));
  EXPECT_EQ(past->Status(), "          Record:      4/     3");
  EXPECT_EQ(After("<F4><PgDn><PgDn><PgDn><PgDn>")->Status(), "          Record:      4/     3");
  auto back = After("<F4><PgDn><PgDn><PgDn><PgDn><PgUp>");
  EXPECT_EQ(Line(*back, 2), "NAME       = Ann");
  EXPECT_EQ(back->Status(), "          Record:      3/     3");
  // PgUp and PgDn page wherever the highlight stands.
  auto middle = After("<F4><PgDn><Down><Down><PgUp>");
  EXPECT_EQ(Line(*middle, 2), "NAME       = John");
  EXPECT_EQ(HighlightRow(*middle), 2);
}

TEST_F(RecordViewTest, UpOnTheFirstAndDownOnTheLastItemOnlySound) {
  Station s(path_);
  ASSERT_FALSE(s.Run("<F4><Up><End><Down>"));
  ASSERT_EQ(s.screen().tones().size(), 2u);
  for (const ToneRecord& tone : s.screen().tones()) {
    EXPECT_DOUBLE_EQ(tone.hertz, 100);
    EXPECT_DOUBLE_EQ(tone.ticks, 3);
  }
  EXPECT_EQ(Line(s, 2), "NAME       = John");
  EXPECT_EQ(HighlightRow(s), 5);
  EXPECT_EQ(s.Status(), "          Record:      1/     3");
}

TEST_F(RecordViewTest, ALetterMovesToTheNextLineBeginningWithIt) {
  EXPECT_EQ(HighlightRow(*After("<F4>s")), 4);
  EXPECT_EQ(HighlightRow(*After("<F4>sm<Enter><F6>")), 5);
}

TEST_F(RecordViewTest, EscAndF4GoBackToTheGridAsItWasAndF10Quits) {
  // The whole program, so that the frame and the key bar are its own.
  const std::string dir = path_.substr(0, path_.rfind('/'));
  auto run = [&dir](const std::string& keys, std::optional<int> exit_status = std::nullopt) {
    auto s = std::make_unique<testing::HeadlessSession>();
    s->screen().Type(keys);
    EXPECT_EQ(s->Run({dir + "/t"}), exit_status) << keys;
    return s;
  };
  const auto grid = run("");
  for (std::string keys : {"<F4><Esc>", "<F4><F4>", "<F4><Down><F1>x<F2><Esc><Esc>"}) {
    EXPECT_EQ(run(keys)->screen().screen(), grid->screen().screen()) << keys;
  }
  // After paging the grid stands on the record the view ended on, with
  // the main labels back and the colour as before.
  EXPECT_EQ(run("<F4><PgDn><PgDn><Esc>")->screen().screen(), run("<Down><Down>")->screen().screen());
  Station paged(path_);
  const std::string colour = paged.console().ColourText();
  ASSERT_FALSE(paged.Run("<F4><PgDn><PgDn><PgUp><Esc>"));
  EXPECT_EQ(paged.console().ColourText(), colour);
  EXPECT_EQ(paged.Status(), "          Record:      2/     3");

  const auto quit = run("<F4><PgDn><F10>", 0);
  EXPECT_FALSE(quit->screen().taken_over());
  EXPECT_EQ(quit->screen().pending_input(), 0u);
}

TEST_F(RecordViewTest, OtherWindowsReturnToTheSameList) {
  Station before(path_);
  ASSERT_FALSE(before.Run("<F4><Down>"));
  const CellGrid list = before.screen().screen();
  for (std::string keys : {"<F1>x", "<F2><Down><Enter>", "<F2><Esc>", "<F3>", "<F6>", "<Enter>"}) {
    Station s(path_);
    ASSERT_FALSE(s.Run("<F4><Down>" + keys)) << keys;
    EXPECT_EQ(s.screen().screen(), list) << keys;
  }
  EXPECT_TRUE(After("<F4><F1>")->ScreenHas("dBASE File Info"));
  EXPECT_TRUE(After("<F4><F1><Esc><F2>")->ScreenHas("ESC - Exit"));
}

TEST_F(RecordViewTest, IndexFormAndGoToRunThroughTheSharedProcedures) {
  Station s(path_);
  s.Start();
  int index_runs = 0;
  s.session().procedures().index_form = [&index_runs](Session& session) {
    ++index_runs;
    session.console().Write(10, 10, "scribbled over the view", "W+/R");
    session.console().SetColour("R/G");
  };
  s.session().procedures().go_to_record = [](Session& session) {
    EXPECT_OK(session.table().GoTo(3));
    session.console().SetColour("R/G");
  };
  const CellGrid list = After("<F4><Down>")->screen().screen();
  ASSERT_FALSE(s.Run("<F4><Down><F3>"));
  EXPECT_EQ(index_runs, 1);
  EXPECT_EQ(s.screen().screen(), list);
  ASSERT_FALSE(s.Run("<F4><Down><F5>"));
  EXPECT_EQ(Line(s, 2), "NAME       = Ann");
  EXPECT_EQ(HighlightRow(s), 2);
  EXPECT_EQ(s.Status(), "          Record:      3/     3");
  EXPECT_EQ(s.screen().ColourAt(3, 1), (Colour{11, 1}));

  // Without a go-to dialog F5 shows the same record again from its top.
  Station plain(path_);
  ASSERT_FALSE(plain.Run("<F4><PgDn><Down><F5>"));
  EXPECT_EQ(Line(plain, 2), "NAME       = Mary");
  EXPECT_EQ(HighlightRow(plain), 2);
}

TEST_F(RecordViewTest, F8TogglesTheMarkAndLeavesTheList) {
  const std::string list_row = After("<F4><Down>")->Row(3);
  auto marked = After("<F4><Down><F8>");
  EXPECT_EQ(marked->Status().substr(0, 9), "<Deleted>");
  EXPECT_EQ(marked->Row(3), list_row);
  EXPECT_EQ(HighlightRow(*marked), 3);
  auto other = Table::Open(path_);
  ASSERT_TRUE(other.ok());
  ASSERT_TRUE((*other)->GoTo(1).ok());
  EXPECT_TRUE((*other)->Deleted());
  auto recalled = After("<F4><F8>");
  EXPECT_EQ(recalled->Status().substr(0, 9), "         ");
  ASSERT_TRUE((*other)->GoTo(1).ok());
  EXPECT_FALSE((*other)->Deleted());
}

// F8 in the view keeps an index built FOR .NOT. DELETED() true, as an
// independent reader sees.
TEST_F(RecordViewTest, F8KeepsAnIndexOnTheDeletionMarkTrue) {
  const std::string ntx = path_.substr(0, path_.size() - 4) + ".ntx";
  const std::string walk = testing::ToolsDir() + "/ntx-walk " + ntx;
  Station s(path_);
  IndexBuildRequest request;
  request.file_name = ntx;
  request.key_text = "NAME";
  request.key = *Compile(s.table(), "NAME");
  request.for_text = ".NOT. DELETED()";
  request.for_condition = *Compile(s.table(), request.for_text);
  ASSERT_TRUE(CreateIndex(s.table(), request).ok());
  ASSERT_EQ(testing::CommandOutput(walk), "3\tAnn       \n1\tJohn      \n2\tMary      \n");
  EXPECT_FALSE(s.Run("<F4><F8>"));  // Ann, the top of the order
  EXPECT_EQ(s.Status().substr(0, 9), "<Deleted>");
  EXPECT_EQ(testing::CommandOutput(walk), "1\tJohn      \n2\tMary      \n");
  EXPECT_FALSE(s.Run("<F4><F8>"));
  EXPECT_EQ(s.Status().substr(0, 9), "         ");
  EXPECT_EQ(testing::CommandOutput(walk), "3\tAnn       \n1\tJohn      \n2\tMary      \n");
}

TEST_F(RecordViewTest, F8IsRefusedWhileAnotherStationHoldsTheRecord) {
  auto other = Table::Open(path_);
  ASSERT_TRUE(other.ok());
  ASSERT_TRUE((*other)->LockRecord(1).ok());
  Station s(path_);
  ASSERT_FALSE(s.Run("<F4><F8>"));
  EXPECT_TRUE(s.ScreenHas("Record locked by another workstation"));
  auto after_alert = After("<F4><F8><Enter>");
  EXPECT_EQ(after_alert->Status().substr(0, 9), "         ");
  EXPECT_EQ(Line(*after_alert, 2), "NAME       = John");
  auto reader = Table::Open(path_);
  ASSERT_TRUE(reader.ok());
  ASSERT_TRUE((*reader)->GoTo(1).ok());
  EXPECT_FALSE((*reader)->Deleted());
}

TEST_F(RecordViewTest, EachRecordIsReadWhenItIsShown) {
  // Another station writes both records while the first one is shown (the
  // index form's place is where the test gets control inside the view).
  const std::string path = path_;
  auto meanwhile = [path](Session&) {
    auto other = Table::Open(path);
    ASSERT_TRUE(other.ok());
    for (uint32_t recno : {1u, 2u}) {
      ASSERT_TRUE((*other)->GoTo(recno).ok());
      ASSERT_TRUE((*other)->FieldPut(1, Value::Character("Changed" + std::to_string(recno))).ok());
    }
  };
  for (const auto& [keys, line] :
       std::vector<std::pair<std::string, std::string>>{{"<F4><F3>", "NAME       = John"},
                                                        {"<F4><F3><PgDn>", "NAME       = Changed2"},
                                                        {"<F4><F3><PgDn><PgUp>", "NAME       = Changed1"}}) {
    testing::WriteTestTable(path_, kFields, {{{"John"}}, {{"Mary"}}});
    Station s(path_);
    s.Start();
    s.session().procedures().index_form = meanwhile;
    ASSERT_FALSE(s.Run(keys)) << keys;
    EXPECT_EQ(Line(s, 2), line) << keys;
  }
}

TEST_F(RecordViewTest, NamesAndValuesFollowTheTablesCodePage) {
  // Byte 0x81 is "ü" in code page 437 and "Ѓ" in 1251.
  testing::WriteTestTable(path_, {{"N\x81ME", 'C', 6}}, {{{"M\x81ller"}}});
  Station dos(path_);
  ASSERT_FALSE(dos.Run("<F4>"));
  EXPECT_EQ(Line(dos, 2), "NüME       = Müller");
  std::ofstream(path_.substr(0, path_.size() - 4) + ".cpg") << "1251";
  Station cyrillic(path_);
  ASSERT_FALSE(cyrillic.Run("<F4>"));
  EXPECT_EQ(Line(cyrillic, 2), "NЃME       = MЃller");
}

}  // namespace
}  // namespace quillon
