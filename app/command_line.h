// The command line: options before the table file name, then the name;
// whatever follows the name is ignored.
//
//   quillon [--codepage PAGE] [--index NAME ...] TABLE
//   quillon [--codepage PAGE] [--index NAME ...] --export OUT
//           [--fields A,B,C] [--for EXPR] [--while EXPR] [--deleted] TABLE
//   quillon [--codepage PAGE] --structure TABLE
//   quillon --help | --version
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/code_page.h"

namespace quillon {

struct CommandLine {
  enum class Action { kBrowse, kExport, kStructure, kHelp, kVersion, kRefuse };
  Action action = Action::kBrowse;
  // The first argument that is not an option (empty when there is none).
  std::string table;
  // --codepage: the code page the table's text is read and written in for
  // this run, whatever the table's own marks say.
  std::optional<CodePage> code_page;
  // --index, in the order given: index files opened with the table and kept
  // true by its writes; the first controls the order.
  std::vector<std::string> indexes;
  // --export OUT: the file written without a screen ("-": CSV to standard
  // output); its extension tells the kind.
  std::string export_target;
  // --fields, --for, --while, --deleted: what an export writes.
  std::optional<std::string> fields, for_condition, while_condition;
  bool deleted = false;
  // --any-version: tables of dBase IV, FoxPro 2, Visual FoxPro and dBase 7
  // open too (with a screen or without).
  bool any_version = false;
  // Why the command line is refused (kRefuse), fit for the console.
  std::string refusal;
  // A refused command line that asked for a run without a screen (its
  // wrong usage ends with its own exit status).
  bool batch = false;
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

// "437, 737, 850, ..., utf-8": the pages --codepage takes.
std::string KnownCodePageList();

}  // namespace quillon
