// CSV lines made from stored record bytes, and CSV copies of whole tables:
// the values as spreadsheets and dbfread read them, the quoting, the
// deleted records left out or marked, memo texts in full.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/table_engine.h"
#include "support/expect_ok.h"
#include "support/file_bytes.h"
#include "support/table_builder.h"
#include "support/test_paths.h"
#include "support/test_seed.h"

namespace quillon {
namespace {

using testing::OpenOk;
using testing::ReadFile;
using namespace std::string_literals;

size_t FileCount(const std::string& dir) {
  size_t count = 0;
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir)) ++count;
  return count;
}

FieldInfo Field(std::string name, char type, int length, int offset, int decimals = 0) {
  FieldInfo field{std::move(name), FieldTypeOfLetter(type), length, decimals, offset};
  if (field.type == FieldType::kUnknown) field.unknown_letter = type;
  return field;
}

TEST(CsvLineTest, EachTypeIsWrittenAsItsValue) {
  struct Case {
    char type;
    std::string stored;
    std::string csv;
  };
  const Case cases[] = {
      {'C', "Rossi     ", "Rossi"},
      {'C', "  lead    ", "  lead"},
      {'C', "pad\0\0\0\0\0\0\0"s, "pad"},
      {'C', "          ", ""},
      {'C', "a,b       ", "\"a,b\""},
      {'C', "say \"hi\" ", "\"say \"\"hi\"\"\""},
      {'C', "two\r\nrows", "\"two\r\nrows\""},
      {'C', "tab\there ", "tab\there"},
      {'C', "caf\x82    ", "caf\xC3\xA9"},  // code page 850
      {'N', "   -12.50 ", "-12.50"},
      {'N', "          ", ""},
      {'N', "  1,5     ", "\"1,5\""},  // not a number: still one value
      {'D', "20240229  ", "2024-02-29"},
      {'D', "          ", ""},
      {'D', "2024-1-1  ", "2024-1-1"},
      {'L', "T         ", "T"},
      {'L', "y         ", "T"},
      {'L', "f         ", "F"},
      {'L', "N         ", "F"},
      {'L', "?         ", ""},
      {'L', "          ", ""},
  };
  for (const Case& c : cases) {
    const int length = c.type == 'L' ? 1 : c.type == 'D' ? 8 : 10;
    CsvLine line({Field("F", c.type, length, 1)}, CodePage{850}, false);
    std::string out;
    line.AppendRecord(out, " " + c.stored.substr(0, static_cast<size_t>(length)));
    EXPECT_EQ(out, c.csv + "\r\n") << c.type << " [" << c.stored << "]";
  }
}

// Fields are looked at sixteen bytes at a time up to 64 bytes, and wider
// ones byte by byte: a byte that calls for quotes or decoding is seen at
// every place, the chunk edges and past 64 included.
TEST(CsvLineTest, AByteThatCallsForQuotesIsSeenAtEveryPlaceOfAWideField) {
  for (const size_t width : {15u, 16u, 17u, 31u, 33u, 64u, 65u, 100u}) {
    for (size_t at = 0; at < width; ++at) {
      for (const char odd : {',', '"', '\n', '\x82'}) {
        std::string stored(width, 'x');
        stored[at] = odd;
        stored[width - 1] = at + 1 == width ? odd : ' ';
        std::string value = stored.substr(0, at + 1 == width ? width : width - 1);
        std::string csv;
        for (char c : value) csv += c == '"' ? "\"\""s : c == '\x82' ? "\xC3\xA9"s : std::string(1, c);
        if (odd != '\x82') csv = '"' + csv + '"';
        CsvLine line({Field("F", 'C', static_cast<int>(width), 1)}, CodePage{850}, false);
        std::string out;
        line.AppendRecord(out, " " + stored);
        ASSERT_EQ(out, csv + "\r\n") << width << " " << at << " " << static_cast<int>(odd);
      }
    }
    // Blanks and NULs on both sides of a number, a date and a text.
    const std::string pad(width - 3, ' ');
    for (const auto& [type, stored, csv] : std::vector<std::tuple<char, std::string, std::string>>{
             {'N', pad + "-12", "-12"},
             {'N', "\0"s + pad.substr(1) + "1,5", "\"1,5\""},
             {'D', pad + "abc", "abc"},
             {'C', "abc" + pad, "abc"},
             {'C', "ab\0"s + pad, "ab"},
             {'C', " \0c"s + pad, " \0c"s},
             {'C', std::string(width, ' '), ""}}) {
      CsvLine line({Field("F", type, static_cast<int>(width), 1)}, CodePage{850}, false);
      std::string out;
      line.AppendRecord(out, " " + stored);
      EXPECT_EQ(out, csv + "\r\n") << width << " " << type << " [" << stored << "]";
    }
  }
}

// The fields in a record's first 256 bytes are read off marks made once
// for the whole record; fields further on are looked at one by one. The
// same bytes give the same value either way, whatever they are.
TEST(CsvLineTest, FieldsReadOffTheRecordsMarksAreWrittenAsFieldsReadAlone) {
  const uint32_t seed = testing::TestSeed(7);
  std::mt19937 random(seed);
  // Bytes that make each kind of value and each way of writing it.
  const std::string alphabet = " \0\0  0123456789-.,\"\r\nTtYyFfNn?xAb\x82\xC3\xA9\xFF\x7F"s;
  struct Layout {
    char type;
    int length;
  };
  const Layout layouts[] = {{'C', 10}, {'N', 8},  {'D', 8}, {'L', 1},
                            {'F', 6},  {'C', 64}, {'C', 3}, {'N', 20}};
  // Each field twice: at its place in the first 256 bytes (marked), and as
  // far on again past them (read alone).
  std::vector<FieldInfo> near, far;
  int offset = 1;
  for (const Layout& layout : layouts) {
    near.push_back(Field("F", layout.type, layout.length, offset));
    offset += layout.length;
  }
  const int distance = 256;
  for (const FieldInfo& field : near)
    far.push_back(Field("F", TypeLetter(field), field.length, field.offset + distance));
  const size_t record_length = static_cast<size_t>(offset) + static_cast<size_t>(distance);
  for (const int page : {850, CodePage::kUtf8}) {
    const CsvLine near_line(near, CodePage{page}, true), far_line(far, CodePage{page}, true);
    for (int round = 0; round < 2000; ++round) {
      std::string record(record_length, ' ');
      for (size_t i = 0; i < static_cast<size_t>(offset); ++i) {
        // Runs of blanks and of digits as often as anything else.
        const int draw = static_cast<int>(random() % 4);
        record[i] = draw == 0   ? ' '
                    : draw == 1 ? static_cast<char>('0' + random() % 10)
                                : alphabet[random() % alphabet.size()];
        record[i + static_cast<size_t>(distance)] = record[i];
      }
      std::string near_out, far_out;
      near_line.AppendRecord(near_out, record);
      far_line.AppendRecord(far_out, record);
      ASSERT_EQ(near_out, far_out) << page << " " << testing::SeedTrace(seed);
    }
  }
}

TEST(CsvLineTest, Utf8TablesKeepTheirTextAndReplaceMalformedBytes) {
  CsvLine line({Field("F", 'C', 8, 1)}, CodePage{CodePage::kUtf8}, false);
  std::string out;
  line.AppendRecord(out, " \xD0\x96\xFF\xE2\x82 ok");
  EXPECT_EQ(out, "\xD0\x96\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD ok\r\n");
}

TEST(CsvLineTest, HeaderDeletedColumnAndMemosInTheirPlaces) {
  CsvLine line({Field("NAME", 'C', 4, 1), Field("NOTE", 'M', 10, 5), Field("A,B", 'N', 3, 15)}, CodePage{437},
               true);
  std::string out;
  line.AppendHeader(out);
  line.AppendRecord(out, "*ab  0000000001  7", {"line one\r\nline two"});
  line.AppendRecord(out, " cd            12", {""});
  EXPECT_EQ(out,
            "deleted,NAME,NOTE,\"A,B\"\r\n"
            "*,ab,\"line one\r\nline two\",7\r\n"
            ",cd,,12\r\n");
}

class CsvCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::ScratchDir();
    path_ = dir_ + "/t.dbf";
    testing::WriteTestTable(
        path_, {{"NAME", 'C', 10}, {"QTY", 'N', 5}, {"NOTE", 'M', 10}},
        {{{"first", "  1", "memo, with comma"}}, {{"gone", "  2", ""}, true}, {{"third", "", "x"}}});
  }
  std::string dir_, path_;
};

TEST_F(CsvCopyTest, DeletedRecordsAreLeftOutOrMarked) {
  auto table = OpenOk(path_);
  ASSERT_TRUE(table);
  struct Case {
    bool deleted_column;
    uint64_t records;
    std::string csv;
  };
  const Case cases[] = {
      {false, 2, "NAME,QTY,NOTE\r\nfirst,1,\"memo, with comma\"\r\nthird,,x\r\n"},
      {true, 3, "deleted,NAME,QTY,NOTE\r\n,first,1,\"memo, with comma\"\r\n*,gone,2,\r\n,third,,x\r\n"},
  };
  for (const Case& c : cases) {
    CopyOptions options;
    options.file = dir_ + "/out";
    options.kind = CopyKind::kCsv;
    options.deleted_column = c.deleted_column;
    Result<CopyResult> copied = CopyOut(*table, options);
    ASSERT_TRUE(copied.ok()) << copied.status().message();
    EXPECT_EQ(copied->path, dir_ + "/out.csv");
    EXPECT_EQ(copied->records, c.records);
    EXPECT_EQ(ReadFile(dir_ + "/out.csv"), c.csv);
  }
}

TEST_F(CsvCopyTest, AnInterruptLeavesNoFileAndTheOlderOneUntouched) {
  auto table = OpenOk(path_);
  ASSERT_TRUE(table);
  testing::WriteFile(dir_ + "/out.csv", "older");
  CopyOptions options;
  options.file = dir_ + "/out.csv";
  options.kind = CopyKind::kCsv;
  options.progress = [](uint64_t) { return Status::IOError("interrupted"); };
  Result<CopyResult> copied = CopyOut(*table, options);
  ASSERT_FALSE(copied.ok());
  EXPECT_EQ(copied.status().message(), "interrupted");
  EXPECT_EQ(ReadFile(dir_ + "/out.csv"), "older");
  EXPECT_EQ(FileCount(dir_), 3u);  // t.dbf, t.dbt, out.csv
}

}  // namespace
}  // namespace quillon
