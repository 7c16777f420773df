// The .cpg file beside a table: a short text naming the code page of the
// table's text ("UTF-8", "1252", "CP866"...). Opening a table reads its code
// page from it, and a table copy takes it along, so both find it by the one
// rule here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/engine/env.h"

namespace quillon {

struct CodePageFile {
  std::string path;  // where it was found
  std::string text;  // its bytes as stored, at most kMaxCodePageFileBytes
};

// More than any code page name needs; a longer file is read only this far.
constexpr size_t kMaxCodePageFileBytes = 256;

// The .cpg file of the table at `table_path`: the table's name with the
// extension ".cpg", in capitals when the table's extension starts with one,
// else the same name in any letter case. Nothing when there is none or it
// cannot be read.
std::optional<CodePageFile> ReadCodePageFile(Env& env, const std::string& table_path);

}  // namespace quillon
