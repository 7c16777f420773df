/*
 * Turns one grid row's glyphs into UTF-8, giving an empty string for a row outside the grid.
 */
#include "platform/console/cell_grid.h"

#include "platform/base/code_page.h"

namespace quillon {

std::string CellGrid::RowText(int row) const {
  std::string text;
  if (row < 0 || row >= rows_) return text;
  text.reserve(cols_);
  for (int col = 0; col < cols_; ++col) AppendUtf8(text, at(row, col).glyph);
  return text;
}

}  // namespace quillon
