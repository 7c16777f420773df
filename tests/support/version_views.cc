#include "support/version_views.h"

#include <cstdio>
#include <fstream>

#include "platform/engine/binary_field_text.h"
#include "platform/engine/dbf_field_codec.h"
#include "support/expect_ok.h"
#include "support/interop_views.h"
#include "support/test_paths.h"

namespace quillon::testing {
namespace {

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
    if v is None or (ftype == "M" and v == ""):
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

// Blanks and NULs, trimmed on the right.
std::string TrimmedRight(const std::string& text) { return Trimmed(text, std::string_view(" \0", 2)); }

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
    parts.push_back(line.substr(start, bar - start));
  parts.push_back(line.substr(start));
  return parts;
}

}  // namespace

// The same view of the table through our engine.
std::vector<std::string> VersionEngineView(Table& table) {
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

CommandResult VersionDbfreadView(const std::string& path) {
  const std::string script = ScratchDir() + "/versions_view.py";
  std::ofstream(script) << kDbfreadScript;
  return RunCommand("/usr/bin/python3 " + ShellQuote(script) + " " + ShellQuote(path) + " 2>/dev/null");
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

}  // namespace quillon::testing
