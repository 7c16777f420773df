/*
 * Puts three readers' views of a table into one line per record so the tests can compare them.
 * DbfreadViews writes the embedded Python script into a scratch folder and runs it once over every
 * table; the script leaves "i.rc" (status) and "i.txt" (lines) per table, which are then read
 * back. EngineView builds the same format through Table, following the script's per-type rules.
 * PerlXBaseView runs an XBase one-liner. Hex, Trimmed and ShellQuote do the shared formatting and
 * quoting.
 */
#include "support/interop_views.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "support/expect_ok.h"
#include "support/test_paths.h"

namespace quillon::testing {
namespace {

// Turns dbf-dump's JSON lines into the canonical view.
constexpr const char* kCanonicalScript = R"PY(
import json, sys
def convert(lines):
  head = json.loads(lines[0])
  fields = head["fields"]
  def hexed(s):
      if s is None:
          return ""
      if not isinstance(s, str):
          return "?"
      return s.encode("latin-1").hex()
  names = [f[0] for f in fields]
  for line in lines[1:]:
      rec = json.loads(line)
      out = [str(rec["recno"]), "*" if rec["deleted"] else " "]
      for name, ftype, length, dec in fields:
          v = rec["values"].get(name)
          if names.count(name) > 1:
              out.append("dup")  # a reader keyed by name cannot show both
          elif ftype == "C":
              out.append(hexed(v))
          elif ftype == "M":
              out.append(hexed(v))
          elif ftype == "N":
              out.append("null" if v is None else format(float(v), ".10g"))
          elif ftype == "D":
              out.append("null" if v is None else v.replace("-", ""))
          elif ftype == "L":
              out.append("null" if v is None else ("T" if v else "F"))
          else:
              out.append("?")
      print("|".join(out))

# Runs dbf-dump itself once per table inside this one interpreter (a Python
# start per table would cost more than everything else).
import io, runpy, contextlib
dump = sys.argv[1]
for i, path in enumerate(sys.argv[2:]):
    captured = io.StringIO()
    status = 0
    sys.argv = ["dbf-dump", "--encoding", "latin-1", path]
    try:
        with contextlib.redirect_stdout(captured), contextlib.redirect_stderr(io.StringIO()):
            runpy.run_path(dump, run_name="__main__")
    except SystemExit as e:
        status = 0 if e.code in (None, 0) else 1
    except Exception:
        status = 1
    with open("%d.rc" % i, "w") as rc:
        rc.write(str(status))
    if status == 0:
        with open("%d.txt" % i, "w", encoding="utf-8") as out, contextlib.redirect_stdout(out):
            convert([l for l in captured.getvalue().split("\n") if l])
)PY";

}  // namespace

// High nibble first, then low: byte 0x4A gives "4a" (4 >> 4 picks '4', 10 picks 'a').
std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Only the end is trimmed: "AB  " gives end 1 and "AB". When the text is empty or all blanks,
// find_last_not_of gives npos and the result is empty.
std::string Trimmed(std::string_view text, std::string_view blanks) {
  const size_t end = text.find_last_not_of(blanks);
  return end == std::string::npos ? std::string() : std::string(text.substr(0, end + 1));
}

// A quote inside ends the quoted run, adds an escaped quote and starts a new run: it's becomes
// 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// The status is 0 only when the import succeeds; the interpreter's error text is thrown away.
bool HavePython3Module(const std::string& module) {
  return RunCommand("/usr/bin/python3 -c " + ShellQuote("import " + module) + " 2>/dev/null").status == 0;
}

bool HavePerlXBase() { return RunCommand("perl -MXBase -e 1 2>/dev/null").status == 0; }

// RunCommand's own status and output are ignored. Each table's result comes from its numbered
// files, and the number i matches the script's enumerate over the paths in the same order.
std::vector<CommandResult> DbfreadViews(const std::vector<std::string>& table_paths) {
  std::string dir = ScratchDir();
  std::ofstream(dir + "/canonical.py") << kCanonicalScript;
  std::string command =
      "cd " + ShellQuote(dir) + " && /usr/bin/python3 canonical.py " + ShellQuote(ToolsDir() + "/dbf-dump");
  for (const auto& path : table_paths) command += " " + ShellQuote(path);
  RunCommand(command + " 2>&1");
  std::vector<CommandResult> views;
  for (size_t i = 0; i < table_paths.size(); ++i) {
    CommandResult view;
    std::ifstream rc(dir + "/" + std::to_string(i) + ".rc");
    // With no rc file, because the script died before writing it, the status is -1.
    if (!(rc >> view.status)) view.status = -1;
    std::ifstream text(dir + "/" + std::to_string(i) + ".txt");
    // A missing txt file (status not 0) leaves the output empty.
    view.output.assign(std::istreambuf_iterator<char>(text), std::istreambuf_iterator<char>());
    views.push_back(view);
  }
  return views;
}

CommandResult DbfreadView(const std::string& table_path) { return DbfreadViews({table_path})[0]; }

// Each record is reached with GoTo, so the table is left on the last record. Numbers run from 1 to
// RecCount.
std::vector<std::string> EngineView(Table& table) {
  std::vector<std::string> lines;
  const auto& fields = table.Structure();
  for (uint32_t n = 1; n <= table.RecCount(); ++n) {
    EXPECT_OK(table.GoTo(n));
    std::string line = std::to_string(n) + "|" + (table.Deleted() ? "*" : " ");
    for (size_t i = 0; i < fields.size(); ++i) {
      int pos = static_cast<int>(i + 1);
      line += "|";
      if (std::count_if(fields.begin(), fields.end(),
                        [&](const FieldInfo& f) { return f.name == fields[i].name; }) > 1) {
        line += "dup";  // a reader keyed by name cannot show both
        continue;
      }
      std::string raw = table.FieldBytes(pos);
      Value v = table.FieldGet(pos);
      switch (TypeLetter(fields[i])) {
        case 'C':
          line += Hex(Trimmed(v.text, " "));
          break;
        case 'M':
          line += Hex(v.text);
          break;
        case 'N': {
          std::string t = Trimmed(raw, " ");
          // A numeric field is null when its raw bytes are only blanks or asterisks ("  ***").
          // Otherwise the engine's number is printed: 12.5 gives "12.5".
          if (t.find_first_not_of(" *") == std::string::npos) {
            line += "null";
          } else {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.10g", v.number);
            line += buffer;
          }
          break;
        }
        case 'D':
          // A date whose raw bytes are only blanks and zeros ("00000000") is null; any other date
          // shows as YYYYMMDD.
          line += raw.find_first_not_of(" 0") == std::string::npos ? "null" : v.date.Dtos();
          break;
        case 'L':
          // Only the first raw byte decides null: empty, a blank or '?'.
          line += (raw.empty() || raw[0] == ' ' || raw[0] == '?') ? "null" : (v.logical ? "T" : "F");
          break;
        default:
          line += "?";
      }
    }
    lines.push_back(line);
  }
  return lines;
}

CommandResult PerlXBaseView(const std::string& table_path) {
  const char* script =
      "my $t = XBase->new(shift) or die XBase->errstr; "
      "for my $i (0 .. $t->last_record) { my @r = $t->get_record($i); "
      "print join('|', $i + 1, map { defined $_ ? $_ : 'undef' } @r), \"\\n\" }";
  // $i + 1 turns XBase's record index, starting at 0, into a number starting at 1 like the other
  // views. Error text is merged into the output.
  return RunCommand("perl -MXBase -e " + ShellQuote(script) + " " + ShellQuote(table_path) + " 2>&1");
}

// A final newline adds no empty line, "a\n\nb" gives "a", "" and "b", and empty text gives no
// lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace quillon::testing
