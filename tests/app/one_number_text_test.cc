// Every writer that makes a stored number's text straight from record bytes
// (the search's comparison, the HTML page's rows, the SDF and delimited
// copies) against the one general text of the engine, NumberFieldText, and
// the grid's text of the value against it too, on random stored numbers of
// every odd kind other programs write: leading zeros, a negative zero, a
// number stored left-aligned, with a decimal comma, with a plus, padded
// with NULs, with fewer or more decimals than declared, asterisks and
// plain garbage. The seed is shown on failure; QUILLON_TEST_SEED replays it.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "find/column_match.h"
#include "info/record_view.h"
#include "output/html_page.h"
#include "output/html_record_rows.h"
#include "platform/base/decimal.h"
#include "platform/base/picture.h"
#include "platform/engine/dbf_field_codec.h"
#include "platform/engine/expr/text_util.h"
#include "platform/engine/line_plan.h"
#include "platform/engine/number_field_text.h"
#include "support/file_bytes.h"
#include "support/station.h"
#include "support/table_builder.h"
#include "support/test_paths.h"
#include "support/test_seed.h"

namespace quillon {
namespace {

using namespace std::string_literals;

class OddNumbers {
 public:
  explicit OddNumbers(uint32_t seed) : random_(seed) {}

  size_t Below(size_t n) { return random_() % n; }

  // Stored bytes of a field of `length` with `decimals`.
  std::string Make(int length, int decimals) {
    const size_t width = static_cast<size_t>(length);
    switch (Below(10)) {
      case 0: {  // anything
        static const std::string kAlphabet = "0000123456789    --..,*+\0x"s;
        std::string bytes;
        for (size_t i = 0; i < width; ++i) bytes += kAlphabet[Below(kAlphabet.size())];
        return bytes;
      }
      case 1: {  // fewer decimals than declared, filling the width
        const int stored = decimals > 0 ? static_cast<int>(Below(static_cast<size_t>(decimals))) : 0;
        std::string text = Written(length, stored, /*digits=*/length);
        return text.find('*') == std::string::npos ? text : Written(length, stored, length - 1);
      }
      case 2: {  // leading zeros in place of the blanks
        std::string text = Written(length, decimals, length);
        const size_t blanks = text.find_first_not_of(' ');
        for (size_t i = Below(blanks + 1); i < blanks && i < text.size(); ++i) text[i] = '0';
        return text;
      }
      case 3: {  // left-aligned
        std::string text = Written(length, decimals, length);
        std::string trimmed(TrimLeft(text));
        return trimmed + std::string(width - trimmed.size(), ' ');
      }
      case 4: {  // a negative zero
        std::string zero = decimals > 0 ? "-0." + std::string(static_cast<size_t>(decimals), '0') : "-0";
        if (zero.size() > width) zero = zero.substr(zero.size() - width);
        return std::string(width - zero.size(), ' ') + zero;
      }
      case 5: {  // a decimal comma, a plus sign, or NULs for blanks
        std::string text = Written(length, decimals, length);
        const size_t first = text.find_first_not_of(' ');
        const size_t odd = Below(3);
        if (odd == 0 && text.find('.') != std::string::npos) text[text.find('.')] = ',';
        if (odd == 1 && first != std::string::npos && first > 0 && text[first] != '-') text[first - 1] = '+';
        if (odd == 2) {
          for (size_t i = 0; i < first && i < text.size(); ++i) text[i] = '\0';
        }
        return text;
      }
      case 6:  // more decimals than declared
        return Written(length, decimals + 1 + static_cast<int>(Below(3)), length);
      default:  // as written at the field's shape (asterisks when too wide)
        return Written(length, decimals, length);
    }
  }

 private:
  // A random number of up to `digits` digits, written at `width` with
  // `decimals` decimals.
  std::string Written(int width, int decimals, int digits) {
    std::string text = Below(3) == 0 ? "-" : "";
    const size_t whole = Below(static_cast<size_t>(std::max(digits, 1))) + 1;
    for (size_t i = 0; i < whole; ++i) text += static_cast<char>('0' + Below(10));
    text += '.';
    for (int i = 0; i < decimals; ++i) text += static_cast<char>('0' + Below(10));
    return Decimal::Parse(text)->Text(width, decimals);
  }

  std::mt19937 random_;
};

// The record of every case: a mark, "abc", the number, "xyz".
struct Layout {
  FieldInfo before{"A", FieldType::kCharacter, 3, 0, 1};
  FieldInfo number;
  FieldInfo after;
  Layout(int length, int decimals)
      : number{"N", FieldType::kNumeric, length, decimals, 4},
        after{"Z", FieldType::kCharacter, 3, 0, 4 + length} {}
  std::string Record(const std::string& bytes) const { return " abc" + bytes + "xyz"; }
};

std::string LineOf(const LinePlan& plan, const std::string& record) {
  const std::string padded = record + std::string(LinePlan::kSlack, ' ');
  std::string room(plan.room(), '#');
  char* end = plan.Write(room.data(), std::string_view(padded).substr(0, record.size()));
  return room.substr(0, static_cast<size_t>(end - room.data()));
}

TEST(OneNumberTextTest, EveryFastWriterGivesTheEnginesText) {
  const uint32_t seed = testing::TestSeed();
  SCOPED_TRACE(testing::SeedTrace(seed));
  OddNumbers odd(seed);
  const HtmlTextEncoder encoder(CodePage{437});
  PictureContext context;
  context.date_format = "dd-mm-yyyy";
  context.code_page = CodePage{437};
  const HtmlCellFormat format{encoder, context};

  for (int round = 0; round < 4000; ++round) {
    const int length = 1 + static_cast<int>(odd.Below(22));
    const int decimals = static_cast<int>(odd.Below(std::min<size_t>(6, static_cast<size_t>(length))));
    const Layout layout(length, decimals);
    const std::string bytes = odd.Make(length, decimals);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(length));
    const std::string record = layout.Record(bytes);
    const std::string text = NumberFieldText(layout.number, bytes);
    SCOPED_TRACE("N(" + std::to_string(length) + "," + std::to_string(decimals) + ") stored \"" + bytes +
                 "\" text \"" + text + "\"");

    // The grid shows the field's value with no picture.
    EXPECT_EQ(FormatValue(DecodeFieldValue(layout.number, bytes), "", context), text);

    // The search compares with the text, whatever part of it, or of the
    // stored bytes, is sought.
    std::vector<std::string> sought = {"", text, bytes, "0", "-", "00", "-0", ".0", "12"};
    const size_t from = odd.Below(text.size()), count = 1 + odd.Below(4);
    sought.push_back(text.substr(from, count));
    sought.push_back(bytes.substr(odd.Below(bytes.size()), count));
    for (const std::string& probe : sought) {
      ColumnMatch match(layout.number, 'N', probe, CodePage{437}, "dd-mm-yyyy");
      EXPECT_EQ(match.Matches(record), text.find(match.upper_text()) != std::string::npos)
          << '"' << probe << '"';
    }
    EXPECT_EQ(ColumnMatch(layout.number, 'N', "", CodePage{437}, "").ComparisonText(bytes), text);

    // The HTML page's row, and the general cell it stands for.
    const HtmlRecordRows rows({layout.number}, format);
    std::string row(rows.max_row_bytes(), '#');
    row.resize(static_cast<size_t>(rows.PutRow(row.data(), record) - row.data()));
    std::string cell(kHtmlRightCell);
    encoder.Append(cell, text);
    EXPECT_EQ(row, std::string(kHtmlRowStart) + cell + std::string(kHtmlDataRowEnd));
    std::string general;
    AppendHtmlCell(general, DecodeFieldValue(layout.number, bytes), nullptr, format);
    EXPECT_EQ(general, cell);

    // The copies: SDF alone and between its neighbours (one run, mended in
    // place), delimited without the blanks.
    const LinePlan alone({layout.number}, LineKind::kSdf, '"');
    EXPECT_EQ(LineOf(alone, record), text + "\r\n");
    const LinePlan run({layout.before, layout.number, layout.after}, LineKind::kSdf, '"');
    EXPECT_EQ(LineOf(run, record), "abc" + text + "xyz\r\n");
    const LinePlan delimited({layout.before, layout.number, layout.after}, LineKind::kDelimited, '"');
    EXPECT_EQ(LineOf(delimited, record),
              "\"abc\"," + std::string(TrimRight(TrimLeft(text))) + ",\"xyz\"\r\n");
    if (HasFailure()) return;  // one case, with its seed, is enough to tell
  }
}

// Numbers other programs store oddly, and the one text each shows in the
// grid, the record view (F4), the search (F7), the HTML page (F6), the
// listing (F9) and the text copies (F11).
struct Shown {
  std::string stored;
  std::string text;
};
const std::vector<Shown> kShown = {
    {"-1234567.8", "-1234567.8"},  // fewer decimals than N(10,2) declares, and no room for them
    {"   0012.50", "     12.50"}, {"     -0.00", "      0.00"},
    {"**********", "**********"}, {"  12345.67", "  12345.67"},
};

class OneNumberTextOnEveryScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = std::filesystem::current_path();
    dir_ = testing::ScratchDir();
    std::filesystem::current_path(dir_);
    path_ = dir_ + "/T.dbf";
    std::vector<testing::TestRecord> records;
    for (const Shown& shown : kShown) records.push_back({{shown.stored, "Ann"}});
    testing::WriteTestTable(path_, {{"AMOUNT", 'N', 10, 2}, {"NAME", 'C', 4}}, records);
  }
  void TearDown() override { std::filesystem::current_path(old_dir_); }

  std::filesystem::path old_dir_;
  std::string dir_, path_;
};

TEST_F(OneNumberTextOnEveryScreenTest, GridAndRecordView) {
  testing::Station s(path_);
  EXPECT_FALSE(s.Run(""));
  for (size_t i = 0; i < kShown.size(); ++i) {
    const std::string row = s.Row(4 + static_cast<int>(i));
    EXPECT_NE(row.find(kShown[i].text + " │ Ann"), std::string::npos) << row;
    ASSERT_TRUE(s.table().GoTo(static_cast<uint32_t>(i + 1)).ok());
    EXPECT_EQ(RecordText(s.table(), "dd-mm-yyyy"),
              "AMOUNT     = " + kShown[i].text + "\r\nNAME       = Ann \r\n");
  }
}

TEST_F(OneNumberTextOnEveryScreenTest, SearchFindsWhatTheCellShows) {
  struct Case {
    std::string sought;
    uint32_t found;  // 0: none
  };
  for (const Case& c :
       {Case{"0012", 0}, Case{"-0.0", 0}, Case{" 12.50", 2}, Case{"567.8", 1}, Case{"***", 4}}) {
    testing::Station s(path_);
    EXPECT_FALSE(s.Run("<F7>" + c.sought + "<Enter>"));
    EXPECT_EQ(s.ScreenHas("No matching data found!"), c.found == 0) << c.sought;
    if (c.found != 0) {
      EXPECT_EQ(s.table().RecNo(), c.found) << c.sought;
    }
  }
}

TEST_F(OneNumberTextOnEveryScreenTest, HtmlPageListingAndCopies) {
  testing::Station s(path_);
  EXPECT_FALSE(s.Run("<F6>y"));
  EXPECT_FALSE(s.Run("<F9>N<Enter>Y<Enter>LIST<Enter><Enter><Enter><Enter><Enter><Enter><Enter>"));
  EXPECT_FALSE(s.Run("<F11>SDF<Enter><Enter><Enter><Enter><Enter>Y<PgDn>"));
  EXPECT_FALSE(s.Run("<F11>DEL<Enter><Enter><Enter><Enter>Y<Enter>N<Enter>Y<Enter><Enter>"));
  const std::string page = testing::ReadFile(dir_ + "/T.html");
  const std::string listing = testing::ReadFile(dir_ + "/LIST.prn");
  std::string sdf, delimited;
  for (const Shown& shown : kShown) {
    EXPECT_NE(page.find("<TD Align=Right>" + shown.text + "<TD"), std::string::npos) << shown.text;
    EXPECT_NE(listing.find("\n" + shown.text + "  Ann   "), std::string::npos) << shown.text;
    sdf += shown.text + "Ann \r\n";
    delimited += std::string(TrimLeft(shown.text)) + ",\"Ann\"\r\n";
  }
  EXPECT_EQ(testing::ReadFile(dir_ + "/SDF.txt"), sdf);
  EXPECT_EQ(testing::ReadFile(dir_ + "/DEL.txt"), delimited);
}

}  // namespace
}  // namespace quillon
