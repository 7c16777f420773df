#include "app/command_line.h"

#include <string_view>

namespace quillon {
namespace {

constexpr std::string_view kCodePageOption = "--codepage";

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
    std::optional<std::string_view> page_name;
    if (arg == kCodePageOption) {
      if (i + 1 == args.size()) return Refuse("--codepage needs a code page: " + KnownCodePageList() + ".");
      page_name = args[++i];
    } else if (arg.substr(0, kCodePageOption.size() + 1) == std::string(kCodePageOption) + "=") {
      page_name = arg.substr(kCodePageOption.size() + 1);
    } else {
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
