#include "app/command_line.h"

#include <string_view>

#include "platform/base/blank_text.h"

namespace quillon {
namespace {

constexpr std::string_view kCodePageOption = "--codepage";
constexpr std::string_view kIndexOption = "--index";

// The value of `option` when `arg` is "OPTION=VALUE".
std::optional<std::string_view> JoinedValue(std::string_view arg, std::string_view option) {
  if (arg.size() > option.size() && arg.substr(0, option.size()) == option && arg[option.size()] == '=')
    return arg.substr(option.size() + 1);
  return std::nullopt;
}

// The option takes what a .cpg file may say: 866, CP1251, utf-8, ...
std::optional<CodePage> CodePageNamed(std::string_view name) { return CodePageFromCpgText(name); }

CommandLine Refuse(std::string why) {
  CommandLine line;
  line.action = CommandLine::Action::kRefuse;
  line.refusal = std::move(why);
  return line;
}

}  // namespace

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

  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::optional<std::string_view> index_name = JoinedValue(arg, kIndexOption);
    if (arg == kIndexOption) {
      if (i + 1 == args.size()) return Refuse("--index needs the name of an index file.");
      index_name = args[++i];
    }
    if (index_name) {
      if (IsBlankText(*index_name)) return Refuse("--index needs the name of an index file.");
      line.indexes.emplace_back(*index_name);
      continue;
    }
    std::optional<std::string_view> page_name = JoinedValue(arg, kCodePageOption);
    if (arg == kCodePageOption) {
      if (i + 1 == args.size()) return Refuse("--codepage needs a code page: " + KnownCodePageList() + ".");
      page_name = args[++i];
    } else if (!page_name) {
      line.table = std::string(arg);
      break;
    }
    line.code_page = CodePageNamed(*page_name);
    if (!line.code_page) {
      return Refuse("Unknown code page \"" + std::string(*page_name) +
                    "\". Known code pages: " + KnownCodePageList() + ".");
    }
  }
  return line;
}

}  // namespace quillon
