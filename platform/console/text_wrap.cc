#include "platform/console/text_wrap.h"

#include <algorithm>

namespace quillon {
namespace {

constexpr char kLf = '\n';
constexpr char kSoftCr = static_cast<char>(0x8D);

// The text without its soft breaks.
std::string JoinSoftBreaks(std::string_view text) {
  std::string joined;
  joined.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kSoftCr && i + 1 < text.size() && text[i + 1] == kLf) {
      ++i;
      continue;
    }
    joined.push_back(text[i]);
  }
  return joined;
}

// Byte offsets where the characters of `line` start, plus its end.
std::vector<size_t> CharStarts(std::string_view line, CodePage page) {
  std::vector<size_t> starts;
  starts.reserve(line.size() + 1);
  for (size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (!page.is_utf8() || (byte & 0xC0) != 0x80 || starts.empty()) starts.push_back(i);
  }
  starts.push_back(line.size());
  return starts;
}

// Appends the display lines of one hard line (no CR LF inside).
void WrapHardLine(std::string_view line, int width, CodePage page, std::vector<std::string>& out) {
  const std::vector<size_t> starts = CharStarts(line, page);
  const size_t chars = starts.size() - 1;
  auto blank_at = [&](size_t c) { return c < chars && line[starts[c]] == ' '; };
  auto piece = [&](size_t from, size_t to) {
    return std::string(line.substr(starts[from], starts[to] - starts[from]));
  };
  const size_t w = static_cast<size_t>(width);
  size_t pos = 0;
  while (chars - pos > w) {
    // The last word end that still fits: a blank at most `w` places on,
    // with a non-blank just before it.
    size_t brk = 0;
    for (size_t c = pos + w; c > pos; --c) {
      if (blank_at(c) && !blank_at(c - 1)) {
        brk = c;
        break;
      }
    }
    if (brk == 0) {
      out.push_back(piece(pos, pos + w));
      pos += w;
      continue;
    }
    out.push_back(piece(pos, brk));
    pos = brk;
    while (blank_at(pos)) ++pos;
    if (pos == chars) return;
  }
  out.push_back(piece(pos, chars));
}

}  // namespace

std::vector<std::string> WrapLines(std::string_view text, int width, CodePage page) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  width = std::max(width, 1);
  const std::string joined = JoinSoftBreaks(text);
  std::string_view rest = joined;
  while (!rest.empty()) {
    size_t end = rest.find("\r\n");
    if (end == std::string_view::npos) {
      WrapHardLine(rest, width, page, lines);
      break;
    }
    WrapHardLine(rest.substr(0, end), width, page, lines);
    rest.remove_prefix(end + 2);
  }
  return lines;
}

int WrapLineCount(std::string_view text, int width, CodePage page) {
  return static_cast<int>(WrapLines(text, width, page).size());
}

std::string PadToWidth(std::string_view line, int width, CodePage page) {
  const std::vector<size_t> starts = CharStarts(line, page);
  const size_t chars = starts.size() - 1;
  const size_t w = static_cast<size_t>(std::max(width, 0));
  if (chars >= w) return std::string(line.substr(0, starts[w]));
  std::string padded(line);
  padded.append(w - chars, ' ');
  return padded;
}

std::string WrapLine(std::string_view text, int width, int n, CodePage page) {
  const std::vector<std::string> lines = WrapLines(text, width, page);
  if (n < 1 || n > static_cast<int>(lines.size())) return std::string(std::max(width, 0), ' ');
  return PadToWidth(lines[n - 1], width, page);
}

}  // namespace quillon
