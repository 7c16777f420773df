// Reading screen rows by column in tests: rows come as UTF-8, where frame
// characters take several bytes.
#pragma once

#include <string>

namespace quillon::testing {

// `count` characters of a UTF-8 row from column `from`.
inline std::string Cells(const std::string& row, int from, int count) {
  size_t begin = 0;
  for (int col = 0; begin < row.size();) {
    if ((static_cast<unsigned char>(row[begin]) & 0xC0) != 0x80) {
      if (col == from) break;
      ++col;
    }
    ++begin;
  }
  size_t end = begin;
  for (int taken = 0; end < row.size();) {
    if ((static_cast<unsigned char>(row[end]) & 0xC0) != 0x80) {
      if (taken == count) break;
      ++taken;
    }
    ++end;
  }
  return row.substr(begin, end - begin);
}

inline std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

}  // namespace quillon::testing
