/*
 * Writes the start-up texts (usage, help, version and refusals) to the console line by line, and
 * checks the table argument before the table is opened. Every file or index refusal has the same
 * shape, with the name in green between plain text, through WriteNamedRefusal. ReasonText trims an
 * engine's reason so it does not repeat the name. CheckTableArgument tests blankness, existence
 * and signature in that order. It writes why at the first failure and otherwise returns the
 * completed name.
 */
#include "app/start_up.h"

#include <sys/stat.h>

#include "platform/base/blank_text.h"
#include "platform/engine/table.h"

namespace quillon {
namespace {

constexpr std::string_view kTextColour = "W+/N";
constexpr std::string_view kNameColour = "G+/N";
// The credits at the end of the usage text's second line.
constexpr std::string_view kCredits = "Quillon - MIT licence";

// " <what> <name><tail>" on a line of its own, the name in green.
void WriteNamedRefusal(Console& console, std::string_view what, std::string_view name,
                       std::string_view tail) {
  console.LineBreak();
  console.LineText(" " + std::string(what) + " ", kTextColour);
  console.LineText(name, kNameColour);
  console.LineText(tail, kTextColour);
  console.LineBreak();
}

void WriteFileRefusal(Console& console, std::string_view name, std::string_view tail) {
  WriteNamedRefusal(console, "File", name, tail);
}

// The reason of an engine's refusal, after " can't be used: " or the like:
// without the file's name it starts with (already shown), with a full stop.
std::string ReasonText(std::string_view file_name, std::string_view reason) {
  // With file "t.ntx", the reason "t.ntx: bad key" becomes "bad key."; an empty reason becomes
  // "unknown error.".
  const std::string prefix = std::string(file_name) + ": ";
  if (reason.substr(0, prefix.size()) == prefix) reason.remove_prefix(prefix.size());
  std::string text = reason.empty() ? "unknown error" : std::string(reason);
  // text is never empty here, so back() is in range.
  if (text.back() != '.') text += '.';
  return text;
}

}  // namespace

std::string CompleteTableName(std::string_view argument) {
  std::string name(argument);
  // Any dot, even one in a directory part such as "./data/t", stops ".dbf" from being added.
  // CompleteIndexName instead looks only at the file name's extension.
  if (name.find('.') == std::string::npos) name += ".dbf";
  return name;
}

bool PathExists(const std::string& path) {
  struct stat info;
  // Any failure of stat, not only a missing file, counts as not existing.
  return ::stat(path.c_str(), &info) == 0;
}

void WriteUsage(Console& console) {
  console.LineBreak();
  console.LineText("   " + std::string(kCredits), kTextColour);
  console.LineBreak();
  std::string rule = "  ";
  // Two spaces, then 47 box-drawing dashes, under the credits.
  for (int i = 0; i < 47; ++i) rule += "─";
  console.LineText(rule, "W+/n");
  console.LineBreak();
  console.LineText("  usage: Quillon <FileName.ext>", kTextColour);
  console.LineBreak();
  console.LineBreak();
  console.LineText("  dBase III files only", kTextColour);
  console.LineBreak();
  console.LineBreak();
}

void WriteNotFound(Console& console, std::string_view argument) {
  WriteFileRefusal(console, argument, " doesn't exist. Check it out.");
}

void WriteNotATable(Console& console, std::string_view file_name) {
  WriteFileRefusal(console, file_name, " isn't a dBase file. Check it out.");
}

void WriteCannotOpen(Console& console, std::string_view file_name, std::string_view reason) {
  WriteFileRefusal(console, file_name, " can't be opened: " + ReasonText(file_name, reason));
}

void WriteIndexNotFound(Console& console, std::string_view index_name) {
  WriteNamedRefusal(console, "Index", index_name, " doesn't exist. Check it out.");
}

void WriteIndexRefused(Console& console, std::string_view index_name, std::string_view reason) {
  WriteNamedRefusal(console, "Index", index_name, " can't be used: " + ReasonText(index_name, reason));
}

// The keys beyond those of the Alt+F1 list, which Shift+F1 shows.
constexpr std::string_view kMoreKeysHelp[] = {
    "  keys beside F1 to F12 (Alt+F1 lists those):",
    "    Shift+F7         search again from the next record",
    "    Alt+F3           sort by the current column; again: descending; a third",
    "                     time: the order before (no file beside the table)",
    "    Shift+F3         filter on a condition; again: no filter",
    "    Shift+F2         the current column's values with their counts; Enter",
    "                     on one filters on it",
    "    Shift+F1         these keys",
};

// The text WriteIndexRefused writes, returned as a string so that a fault found by a later index
// check can be reported in the same words.
std::string IndexRefusedText(std::string_view index_name, std::string_view reason) {
  return "Index " + std::string(index_name) + " can't be used: " + ReasonText(index_name, reason);
}

void WriteHelp(Console& console, std::string_view known_code_pages) {
  WriteUsage(console);
  // Indented 21 spaces so the page list lines up under the option descriptions.
  const std::string pages = "                     (" + std::string(known_code_pages) + ")";
  const std::string_view lines[] = {
      "  options:",
      "    --codepage PAGE  read and write the table's text in code page PAGE",
      pages,
      "    --index NAME     open the index NAME (.ntx) with the table and keep it true",
      "                     for other programs; may be given again, the first one",
      "                     named sets the order",
      "    --export OUT     write OUT without the screen and exit; the extension tells",
      "                     the kind: .csv .txt .sdf .dbf .html .prn (- : CSV to",
      "                     standard output); exit status 0 written, 1 refused or",
      "                     failed, 2 wrong usage",
      "    --fields A,B,C   with --export: only these fields, in this order",
      "    --for EXPR       with --export: only the records for which EXPR is true",
      "    --while EXPR     with --export: stop at the first record where EXPR is false",
      "    --deleted        with a CSV export: keep deleted records, marked * in a",
      "                     first column \"deleted\"",
      "    --structure      print the table's facts and fields and exit",
      "    --any-version    open dBase IV, FoxPro 2, Visual FoxPro and dBase 7 tables",
      "                     too (edited where their types allow, else read only)",
      "    --help, --version",
      "",
  };
  for (std::string_view line : lines) {
    // An empty entry gives a blank line.
    if (!line.empty()) console.LineText(line, kTextColour);
    console.LineBreak();
  }
  for (std::string_view line : kMoreKeysHelp) {
    console.LineText(line, kTextColour);
    console.LineBreak();
  }
  console.LineBreak();
  console.LineText("  The manual: man quillon", kTextColour);
  console.LineBreak();
}

void WriteOptionRefusal(Console& console, std::string_view why) {
  console.LineBreak();
  console.LineText(" " + std::string(why), kTextColour);
  console.LineBreak();
}

void WriteVersion(Console& console) {
  // QUILLON_VERSION must be a string literal, since it is joined to the text at compile time.
  console.LineText("Quillon version " QUILLON_VERSION, "W/N");
  console.LineBreak();
}

// Returns the completed name, or nothing after writing why it cannot be used.
std::optional<std::string> CheckTableArgument(Console& console, std::string_view argument,
                                              Versions versions) {
  // A blank argument gets the usage text rather than a refusal.
  if (IsBlankText(argument)) {
    WriteUsage(console);
    return std::nullopt;
  }
  std::string name = CompleteTableName(argument);
  if (!PathExists(name)) {
    // Reports the argument as typed; the later refusal names the completed file.
    WriteNotFound(console, argument);
    return std::nullopt;
  }
  if (!Table::HasTableSignature(name, Env::Default(), versions)) {
    WriteNotATable(console, name);
    return std::nullopt;
  }
  return name;
}

}  // namespace quillon
