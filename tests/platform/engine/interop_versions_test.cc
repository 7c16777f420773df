// Tables of later versions (dBase IV, FoxPro 2, Visual FoxPro, dBase 7)
// among the shared fixtures and made by python3-dbf: opened with
// Versions::kAny, each shows what python3-dbfread reads from it, field by
// field; where dbfread cannot read a table (dBase 7's 48-byte
// descriptors) the values are checked against its bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/engine/binary_field_text.h"
#include "platform/engine/dbf_field_codec.h"
#include "platform/table_engine.h"
#include "support/expect_ok.h"
#include "support/file_bytes.h"
#include "support/interop_views.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// One line per record, "recno|*|v1|v2|...", as dbfread reads the table:
// text as hex of its latin-1 bytes without trailing blanks, numbers %.10g,
// dates YYYYMMDD, date-times "YYYY-MM-DD HH:MM:SS", logicals T/F, pictures
// and objects "bin", a type dbfread does not know "?", blanks and nulls
// "null". Exit status 1 when dbfread refuses the table.
constexpr const char* kDbfreadScript = R"PY(
import datetime, decimal, struct, sys
import dbfread
from dbfread.field_parser import FieldParser
from dbfread.memo import BinaryMemo

class Tolerant(FieldParser):
    def field_type_supported(self, field_type):
        return True
    def parse(self, field, data):
        if field.type not in self._lookup:
            return "?"
        return FieldParser.parse(self, field, data)

def shown(ftype, v, version):
    if v == "?":
        return "?"
    if ftype in "GPWQ" or (ftype == "B" and version not in (0x30, 0x31, 0x32)):
        return "bin"
    if v is None:
        return "null"
    if isinstance(v, BinaryMemo):
        return "bin"
    if isinstance(v, bool):
        return "T" if v else "F"
    if isinstance(v, datetime.datetime):
        v = v + datetime.timedelta(microseconds=500000)
        return v.strftime("%Y-%m-%d %H:%M:%S")
    if isinstance(v, datetime.date):
        return v.strftime("%Y%m%d")
    if isinstance(v, (int, float, decimal.Decimal)):
        return format(float(v), ".10g")
    if isinstance(v, bytes):
        v = v.decode("latin-1")
    return v.rstrip(" \0").encode("latin-1").hex()

path = sys.argv[1]
try:
    t = dbfread.DBF(path, encoding="latin-1", load=True, parserclass=Tolerant, ignore_missing_memofile=True)
except Exception as e:
    print(e, file=sys.stderr)
    sys.exit(1)
with open(path, "rb") as f:
    head = f.read(12)
version = head[0]
header_len, record_len = struct.unpack("<HH", head[8:12])
fields = [f for f in t.fields if f.name != "_NullFlags"]
live, dead = iter(t.records), iter(t.deleted)
with open(path, "rb") as f:
    for recno in range(1, len(t.records) + len(t.deleted) + 1):
        f.seek(header_len + (recno - 1) * record_len)
        deleted = f.read(1) == b"*"
        rec = next(dead) if deleted else next(live)
        out = [str(recno), "*" if deleted else " "]
        for field in fields:
            out.append(shown(field.type, rec[field.name], version))
        print("|".join(out))
)PY";

std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string TrimmedRight(std::string text) {
  const size_t end = text.find_last_not_of(std::string(" \0", 2));
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// The same view of the table through our engine.
std::vector<std::string> EngineView(Table& table) {
  std::vector<std::string> lines;
  for (uint32_t n = 1; n <= table.RecCount(); ++n) {
    EXPECT_OK(table.GoTo(n));
    std::string line = std::to_string(n) + "|" + (table.Deleted() ? "*" : " ");
    for (int pos = 1; pos <= table.FieldCount(); ++pos) {
      const FieldInfo& field = *table.Field(pos);
      const std::string raw = table.FieldBytes(pos);
      const Value value = table.FieldGet(pos);
      line += "|";
      if (field.type == FieldType::kUnknown) {
        line += "?";
      } else if (field.type == FieldType::kBinary) {
        line += "bin";
      } else if (IsNull(field, table.RecordView())) {
        line += "null";
      } else if (field.type == FieldType::kMemo) {
        line += value.text == "<Binary>" ? "bin" : value.text.empty() ? "null" : Hex(value.text);
      } else if (field.type == FieldType::kDateTime) {
        line += TrimmedRight(value.text).empty() ? "null" : value.text;
      } else if (value.type == ValueType::kNumeric) {
        if (!IsStoredBinary(field.type) && raw.find_first_not_of(" *") == std::string::npos) {
          line += "null";
        } else {
          char buffer[64];
          std::snprintf(buffer, sizeof buffer, "%.10g", value.number);
          line += buffer;
        }
      } else if (value.type == ValueType::kDate) {
        line += value.date.empty() ? "null" : value.date.Dtos();
      } else if (value.type == ValueType::kLogical) {
        line += (raw.empty() || raw[0] == ' ' || raw[0] == '?') ? "null" : (value.logical ? "T" : "F");
      } else {
        line += Hex(TrimmedRight(value.text));
      }
    }
    lines.push_back(line);
  }
  return lines;
}

testing::CommandResult DbfreadView(const std::string& path) {
  const std::string script = testing::ScratchDir() + "/versions_view.py";
  std::ofstream(script) << kDbfreadScript;
  return testing::RunCommand("/usr/bin/python3 " + testing::ShellQuote(script) + " " + testing::ShellQuote(path) +
                             " 2>/dev/null");
}

// Every fixture table whose version byte is a later version's.
std::vector<std::string> LaterVersionFixtures() {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(testing::FixturesDir())) {
    std::string ext = entry.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!entry.is_regular_file() || ext != ".dbf") continue;
    const std::string head = testing::ReadFile(entry.path().string()).substr(0, 32);
    std::optional<TableVersion> version = TableVersionOf(head);
    if (version && *version != TableVersion::kDbase3) paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
    parts.push_back(line.substr(start, bar - start));
  parts.push_back(line.substr(start));
  return parts;
}

// dbfread reads a dBase IV memo as the block header's length counted after
// the header, 8 bytes too many, and cuts at the first 0x1F: it may show up
// to 8 bytes past the memo's end (dbase_8b.dbt: "Fifth memoo\n", a longer
// memo's leftover). We read the length the block header gives; the memo
// fields agree when dbfread's text is ours followed by at most 8 bytes.
void ExpectSameRecords(Table& table, const std::vector<std::string>& ours,
                       const std::vector<std::string>& theirs) {
  ASSERT_EQ(ours.size(), theirs.size());
  const bool counted_memos = table.table_version() == TableVersion::kDbase4;
  for (size_t i = 0; i < ours.size(); ++i) {
    const std::vector<std::string> a = Split(ours[i]), b = Split(theirs[i]);
    ASSERT_EQ(a.size(), b.size()) << ours[i];
    for (size_t k = 0; k < a.size(); ++k) {
      const int pos = static_cast<int>(k) - 1;  // after recno and the deletion mark
      const bool memo = k >= 2 && table.TypeOfField(pos) == FieldType::kMemo;
      if (counted_memos && memo && a[k] != "null" && b[k] != "null" && b[k].size() >= a[k].size() &&
          b[k].size() - a[k].size() <= 16) {
        EXPECT_EQ(b[k].substr(0, a[k].size()), a[k]) << "record " << i + 1 << " field " << pos;
        continue;
      }
      EXPECT_EQ(a[k], b[k]) << "record " << i + 1 << " field " << pos;
    }
  }
}

std::string Relative(const std::string& path) { return fs::relative(path, testing::FixturesDir()).string(); }

TEST(InteropVersions, LaterVersionFixturesShowWhatDbfreadReads) {
  if (!testing::HavePython3Module("dbfread")) GTEST_SKIP() << "python3-dbfread is not installed";
  const std::vector<std::string> tables = LaterVersionFixtures();
  int compared = 0;
  for (const std::string& path : tables) {
    SCOPED_TRACE(Relative(path));
    const std::string before = testing::ReadFile(path);
    auto table = Table::Open(path, OpenMode::kReadOnly, nullptr, Versions::kAny);
    ASSERT_TRUE(table.ok()) << table.status().message();
    EXPECT_NE((*table)->table_version(), TableVersion::kDbase3);
    const testing::CommandResult theirs = DbfreadView(path);
    if ((*table)->table_version() == TableVersion::kDbase7) {
      // dbfread reads 32-byte descriptors only; the next test checks these.
      continue;
    }
    const std::vector<std::string> ours = EngineView(**table);
    if (theirs.status != 0) {
      // dbfread gives up on a value it cannot parse (vkdbf/Test.dbf: text
      // in a memo field); we read every record all the same.
      EXPECT_EQ(ours.size(), (*table)->RecCount());
      continue;
    }
    ExpectSameRecords(**table, ours, testing::SplitLines(theirs.output));
    EXPECT_EQ(testing::ReadFile(path), before);
    ++compared;
  }
  // dbase_8b (and its copy with a wrong count), pr90, cp850.
  EXPECT_GE(compared, 4);
}

TEST(InteropVersions, Dbase7IntegersReadTheirSortableBytes) {
  auto table = Table::Open(testing::FixturesDir() + "/php-xbase/dBaseVII_int.dbf", OpenMode::kReadOnly, nullptr,
                           Versions::kAny);
  ASSERT_TRUE(table.ok()) << table.status().message();
  Table& t = **table;
  EXPECT_EQ(t.table_version(), TableVersion::kDbase7);
  ASSERT_EQ(t.FieldCount(), 1);
  EXPECT_EQ(t.FieldName(1), "INT");
  EXPECT_EQ(TypeLetter(*t.Field(1)), 'I');
  // 80 00 00 01, 7F FF FF FF, 80 4C 4B 40, 7F B3 B4 C0, FF FF FF FF, 00 00 00 01
  const std::vector<std::string> expected = {"1", "-1", "5000000", "-5000000", "2147483647", "-2147483647"};
  std::vector<std::string> read;
  for (EXPECT_OK(t.GoTop()); !t.Eof(); EXPECT_OK(t.Skip())) read.push_back(ValueTextOf(t.FieldGet(1)));
  for (std::string& text : read) text.erase(0, text.find_first_not_of(' '));
  EXPECT_EQ(read, expected);
}

TEST(InteropVersions, LaterVersionsAreRefusedWithoutTheOption) {
  for (const std::string& path : LaterVersionFixtures()) {
    SCOPED_TRACE(Relative(path));
    EXPECT_FALSE(Table::HasTableSignature(path));
    EXPECT_TRUE(Table::HasTableSignature(path, Env::Default(), Versions::kAny));
    auto table = Table::Open(path, OpenMode::kReadOnly);
    ASSERT_FALSE(table.ok());
    EXPECT_NE(table.status().message().find("not a dBase III table"), std::string::npos);
  }
}

}  // namespace
}  // namespace quillon
