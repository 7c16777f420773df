// The field list typed in the export and print forms: names separated by
// commas, turned into the list of names the copy and the listing use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// Each comma starts a new line; every line of the text wrapped at 12
// characters, without its outer blanks, is one name, in typed order. A
// piece longer than 12 characters therefore gives more than one name, and
// an empty piece between two commas an empty name (the engine ignores
// blank names).
std::vector<std::string> SplitFieldList(std::string_view text);

}  // namespace quillon
