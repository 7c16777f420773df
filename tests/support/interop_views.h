// Helpers of the interop tests: run the independent readers (python3-dbfread
// through dbf-dump, Perl's XBase) and put both sides' views of a table into
// one canonical text per record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/table.h"
#include "support/run_command.h"

namespace quillon::testing {

// "'...'" quoting for the shell.
std::string ShellQuote(const std::string& text);

// True when python3 can import dbfread and dbf, and perl has XBase.
bool HavePython3Module(const std::string& module);
bool HavePerlXBase();

// One line per record as dbfread reads it through dbf-dump (bytes kept as
// they are): "recno|*|v1|v2|..." with text as hex, numbers as %.10g, dates
// as YYYYMMDD, logicals T/F, and "null" for blank numbers, dates and
// logicals; fields of other types show "?". status != 0 when dbfread
// refused the file.
CommandResult DbfreadView(const std::string& table_path);
// The same for many tables at once (faster: one Python runs dbf-dump for all).
std::vector<CommandResult> DbfreadViews(const std::vector<std::string>& table_paths);

// The same view of the table through our engine, for records 1..count.
std::vector<std::string> EngineView(Table& table);

// One line per record as Perl's XBase reads it: "recno|deleted|f1|f2|..."
// with every value as XBase prints it (text trimmed on the right).
CommandResult PerlXBaseView(const std::string& table_path);

std::vector<std::string> SplitLines(const std::string& text);

// Each byte as two lower-case hex digits.
std::string Hex(std::string_view bytes);
// `text` without the trailing bytes found in `blanks`.
std::string Trimmed(std::string_view text, std::string_view blanks);

}  // namespace quillon::testing
