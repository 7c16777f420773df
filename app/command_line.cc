/*
 * Turns the argument list, without the program's own name, into a CommandLine. --help or --version
 * counts only as the first argument, and it settles the line. Otherwise AsksForBatch first decides
 * whether an option of a run without a screen stands before the table name. The main loop then
 * reads options up to the first word that is not one, and that word becomes the table.
 * ValueRefusal both checks and stores each option's value. A refusal returns a fresh line carrying
 * only its reason and the batch flag, so nothing parsed before it survives.
 */
#include "app/command_line.h"

#include <algorithm>
#include <string_view>

#include "platform/base/blank_text.h"

namespace quillon {
namespace {

constexpr std::string_view kCodePageOption = "--codepage";
constexpr std::string_view kIndexOption = "--index";
constexpr std::string_view kExportOption = "--export";
constexpr std::string_view kFieldsOption = "--fields";
constexpr std::string_view kForOption = "--for";
constexpr std::string_view kWhileOption = "--while";
constexpr std::string_view kDeletedOption = "--deleted";
constexpr std::string_view kStructureOption = "--structure";
constexpr std::string_view kAnyVersionOption = "--any-version";

// The options that take a value, as "--option VALUE" or "--option=VALUE".
constexpr std::string_view kValueOptions[] = {kCodePageOption, kIndexOption, kExportOption,
                                              kFieldsOption,   kForOption,   kWhileOption};
// The options of a run without a screen.
constexpr std::string_view kBatchOptions[] = {kExportOption, kFieldsOption,  kForOption,
                                              kWhileOption,  kDeletedOption, kStructureOption};

// The value of `option` when `arg` is "OPTION=VALUE".
std::optional<std::string_view> JoinedValue(std::string_view arg, std::string_view option) {
  // The size test keeps arg[option.size()] in range: "--for=x" gives "x" and "--for=" gives "",
  // while "--format" or a bare "--for" gives nothing.
  if (arg.size() > option.size() && arg.substr(0, option.size()) == option && arg[option.size()] == '=')
    return arg.substr(option.size() + 1);
  return std::nullopt;
}

// The option takes what a .cpg file may say: 866, CP1251, utf-8, ...
std::optional<CodePage> CodePageNamed(std::string_view name) { return CodePageFromCpgText(name); }

// Both forms count, so "--export=o.csv" asks for a batch run too; --codepage, --index and
// --any-version are not batch options and leave a run with a screen.
bool IsBatchOption(std::string_view arg) {
  return std::any_of(std::begin(kBatchOptions), std::end(kBatchOptions),
                     [arg](std::string_view option) { return arg == option || JoinedValue(arg, option); });
}

bool TakesNextArgument(std::string_view arg) {
  return std::find(std::begin(kValueOptions), std::end(kValueOptions), arg) != std::end(kValueOptions);
}

// Whether an option of a run without a screen stands before the table
// name (what follows the name is ignored, as ever).
bool AsksForBatch(const std::vector<std::string>& args) {
  // Walks the arguments like the parser does: in {"--index", "x", "--export", "o.csv", "t"} the
  // value "x" is skipped and --export is found, while in {"t", "--export", "o"} the table name
  // ends the walk and the run keeps its screen.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (IsBatchOption(arg)) return true;
    if (arg.substr(0, 2) != "--") return false;
    // Skipping the value keeps a value spelled like an option, as in "--index --export", from
    // counting as one.
    if (TakesNextArgument(arg)) ++i;
  }
  return false;
}

CommandLine Refuse(std::string why, bool batch) {
  CommandLine line;
  line.action = CommandLine::Action::kRefuse;
  line.refusal = std::move(why);
  line.batch = batch;
  return line;
}

// Why `value` cannot be the value of `option`; empty when it can.
std::string ValueRefusal(std::string_view option, std::string_view value, CommandLine& line) {
  if (option == kCodePageOption) {
    line.code_page = CodePageNamed(value);
    if (line.code_page) return {};
    return "Unknown code page \"" + std::string(value) + "\". Known code pages: " + KnownCodePageList() + ".";
  }
  if (IsBlankText(value)) {
    if (option == kIndexOption) return "--index needs the name of an index file.";
    if (option == kExportOption)
      return "--export needs the name of the file to write, or - for standard output.";
    if (option == kFieldsOption) return "--fields needs a list of field names.";
    // Only --for and --while are left to reach this line.
    return std::string(option) + " needs an expression.";
  }
  // --index appends, so repeated indexes keep their order; the other options overwrite, so the
  // last one given wins.
  if (option == kIndexOption) line.indexes.emplace_back(value);
  if (option == kExportOption) line.export_target = value;
  if (option == kFieldsOption) line.fields = value;
  if (option == kForOption) line.for_condition = value;
  if (option == kWhileOption) line.while_condition = value;
  return {};
}

// Reuses ValueRefusal's wording by passing an empty value, and the scratch line takes whatever it
// would store. --codepage is handled apart because an empty name would be reported as an unknown
// page.
std::string MissingValueText(std::string_view option) {
  if (option == kCodePageOption) return "--codepage needs a code page: " + KnownCodePageList() + ".";
  CommandLine unused;
  return ValueRefusal(option, "", unused);
}

}  // namespace

// Joins the known pages with ", " and spells kUtf8 as its name: pages {866, kUtf8} give "866,
// utf-8".
std::string KnownCodePageList() {
  std::string list;
  for (int number : KnownCodePages()) {
    if (!list.empty()) list += ", ";
    list += number == CodePage::kUtf8 ? "utf-8" : std::to_string(number);
  }
  return list;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  if (!args.empty() && args[0] == "--help") line.action = CommandLine::Action::kHelp;
  if (!args.empty() && args[0] == "--version") line.action = CommandLine::Action::kVersion;
  if (line.action != CommandLine::Action::kBrowse) return line;

  // This is decided before the loop so that an unknown option before the batch one is still
  // refused. In "--bogus --export o t", --bogus is refused; without --export it would become the
  // table name.
  const bool batch = AsksForBatch(args);
  bool structure = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == kDeletedOption) {
      line.deleted = true;
      continue;
    }
    if (arg == kStructureOption) {
      structure = true;
      continue;
    }
    if (arg == kAnyVersionOption) {
      line.any_version = true;
      continue;
    }
    bool taken = false;
    for (std::string_view option : kValueOptions) {
      std::optional<std::string_view> value = JoinedValue(arg, option);
      if (arg == option) {
        // A value option given last is refused rather than read past the end.
        if (i + 1 == args.size()) return Refuse(MissingValueText(option), batch);
        // The next argument is taken as the value even when it starts with "--".
        value = args[++i];
      }
      if (!value) continue;
      std::string refusal = ValueRefusal(option, *value, line);
      if (!refusal.empty()) return Refuse(std::move(refusal), batch);
      taken = true;
      break;
    }
    if (taken) continue;
    // The size test lets "-" and a bare "--" through as table names; without a batch option an
    // unknown "--word" becomes the table name.
    if (batch && arg.size() > 2 && arg.substr(0, 2) == "--")
      return Refuse("Unknown option " + std::string(arg) + ". See quillon --help.", batch);
    line.table = std::string(arg);
    // Everything after the table name is left unread.
    break;
  }
  if (!batch) return line;
  // These checks run in order: the conflict first, then the missing action. A batch line with
  // neither --structure nor --export must have come from --fields, --for, --while or --deleted
  // alone.
  if (structure && !line.export_target.empty())
    return Refuse("--structure and --export cannot be given together.", batch);
  if (!structure && line.export_target.empty())
    return Refuse("--fields, --for, --while and --deleted go with --export OUT, before the table.", batch);
  if (IsBlankText(line.table)) return Refuse("Name the table to read after the options.", batch);
  line.action = structure ? CommandLine::Action::kStructure : CommandLine::Action::kExport;
  return line;
}

}  // namespace quillon
