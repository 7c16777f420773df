// CellGrid: a rectangle of screen cells, each a glyph and a colour. The
// console's screen, its saved regions and the back ends' view of what the
// terminal shows are all cell grids.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/console/colour.h"

namespace quillon {

struct Cell {
  char32_t glyph = U' ';  // always printable
  Colour colour;
  bool operator==(const Cell&) const = default;
};

class CellGrid {
 public:
  // The largest screen a grid holds; a terminal reporting more is shown in
  // this much of it (no real terminal is larger, and a corrupt report must
  // not size the buffers).
  static constexpr int kMaxRows = 500, kMaxCols = 1000;

  CellGrid() = default;
  // Sizes outside 0..kMaxRows x 0..kMaxCols are clamped to it.
  CellGrid(int rows, int cols, Cell fill = Cell{})
      : rows_(std::clamp(rows, 0, kMaxRows)),
        cols_(std::clamp(cols, 0, kMaxCols)),
        cells_(static_cast<size_t>(rows_) * static_cast<size_t>(cols_), fill) {}

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  bool contains(int row, int col) const { return row >= 0 && col >= 0 && row < rows_ && col < cols_; }
  Cell& at(int row, int col) { return cells_[static_cast<size_t>(row) * cols_ + col]; }
  const Cell& at(int row, int col) const { return cells_[static_cast<size_t>(row) * cols_ + col]; }
  // The glyphs of one row as UTF-8 text (for tests and snapshots).
  std::string RowText(int row) const;
  bool operator==(const CellGrid&) const = default;

 private:
  int rows_ = 0;
  int cols_ = 0;
  std::vector<Cell> cells_;
};

}  // namespace quillon
