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

bool IsCrLf(std::string_view text, size_t at) {
  return at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n';
}

// Where the character after the one at `at` starts.
size_t NextChar(std::string_view text, size_t at, CodePage page) {
  ++at;
  if (page.is_utf8()) {
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return at;
}

}  // namespace

LineBreak NextLineBreak(std::string_view text, size_t begin, int width, CodePage page) {
  const size_t w = static_cast<size_t>(std::max(width, 1));
  // Up to `w` characters, unless the hard line or the text ends first.
  size_t at = begin;
  for (size_t chars = 0;; ++chars) {
    if (at == text.size()) return {at, at};
    if (IsCrLf(text, at)) return {at, at + 2};
    if (chars == w) break;
    at = NextChar(text, at, page);
  }
  // The line goes on past the width: break after the last word that still
  // fits, at a blank with a non-blank just before it. A blank is one byte
  // in every code page, never part of another character.
  size_t brk = at;
  while (brk > begin && !(text[brk] == ' ' && text[brk - 1] != ' ')) --brk;
  if (brk == begin) return {at, at};  // one word longer than the width: cut it
  size_t next = brk;
  while (next < text.size() && text[next] == ' ') ++next;
  // Blanks up to the end of the hard line end it without a line of their own.
  if (IsCrLf(text, next)) next += 2;
  return {brk, next};
}

std::vector<std::string> WrapLines(std::string_view text, int width, CodePage page) {
  std::vector<std::string> lines;
  const std::string joined = JoinSoftBreaks(text);
  for (size_t begin = 0; begin < joined.size();) {
    const LineBreak line = NextLineBreak(joined, begin, width, page);
    lines.emplace_back(joined, begin, line.end - begin);
    begin = line.next;
  }
  return lines;
}

int WrapLineCount(std::string_view text, int width, CodePage page) {
  return static_cast<int>(WrappedText(text, width, page).line_count());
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
  const WrappedText lines(text, width, page);
  if (n < 1 || static_cast<size_t>(n) > lines.line_count()) return std::string(std::max(width, 0), ' ');
  return PadToWidth(lines.Line(static_cast<size_t>(n - 1)), width, page);
}

WrappedText::WrappedText(std::string_view text, int width, CodePage page)
    : width_(std::max(width, 1)), page_(page) {
  const bool soft_breaks = text.find("\x8d\n") != std::string_view::npos;
  if (soft_breaks) joined_ = JoinSoftBreaks(text);
  text_ = soft_breaks ? std::string_view(joined_) : text;
  for (size_t begin = 0; begin < text_.size(); ++line_count_) {
    if (line_count_ % kLinesPerMark == 0) marks_.push_back(begin);
    begin = NextLineBreak(text_, begin, width_, page_).next;
  }
}

std::string WrappedText::Line(size_t n) const {
  if (n >= line_count_) return std::string();
  size_t begin = marks_[n / kLinesPerMark];
  for (size_t skip = n % kLinesPerMark; skip > 0; --skip)
    begin = NextLineBreak(text_, begin, width_, page_).next;
  return std::string(text_.substr(begin, NextLineBreak(text_, begin, width_, page_).end - begin));
}

}  // namespace quillon
