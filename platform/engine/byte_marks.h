// Byte marks: which bytes of a short text (a field of at most 64 bytes) are
// blanks or digits, one bit per byte (bit i for byte i).
//
// Bulk writers such as copy out look at a few fields of every record. A
// loop that stops at the first digit or the last letter mispredicts on
// nearly every field of varied data; marks are made sixteen bytes at a time
// with the same work whatever the bytes are, and answers are then read off
// them with bit operations. Nothing is read outside the text.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillon {

static_assert(std::endian::native == std::endian::little, "byte marks read words little-end first");

constexpr size_t kMostMarkedBytes = 64;

struct ByteMarks {
  uint64_t blanks = 0;
  uint64_t digits = 0;
};

namespace byte_marks_detail {

// Sixteen bytes as two words, the first eight in `low`.
struct Chunk {
  uint64_t low = 0;
  uint64_t high = 0;
};

template <typename Word>
Word Load(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Fewer than eight bytes as a word, zero above them; kept in registers,
// since bytes stored one by one and read back as a word stall the load.
inline uint64_t LoadUnderEight(const char* at, size_t n) {
  if (n >= 4) {  // two four-byte reads that overlap in the middle
    return Load<uint32_t>(at) | (uint64_t{Load<uint32_t>(at + n - 4)} << (8 * (n - 4)));
  }
  uint64_t word = 0;
  for (size_t i = 0; i < n; ++i) word |= uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
  return word;
}

// Fewer than sixteen bytes as a chunk, zero above them.
inline Chunk LoadUnderSixteen(const char* at, size_t n) {
  if (n < 8) return {LoadUnderEight(at, n), 0};
  if (n == 8) return {Load<uint64_t>(at), 0};
  // The second word is read ending at the last byte and shifted down.
  return {Load<uint64_t>(at), Load<uint64_t>(at + n - 8) >> (8 * (16 - n))};
}

// Eight bytes at a time in plain integer operations, for any processor.
constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;

// 0x80 in each byte of x that is zero, 0 elsewhere (exact: no borrow
// between bytes).
constexpr uint64_t ZeroByteMarks(uint64_t x) { return ~(((x & kLow7) + kLow7) | x | kLow7); }

// The 0x80 marks of eight bytes gathered into eight bits.
constexpr uint64_t Gather(uint64_t marks) { return ((marks >> 7) * 0x0102040810204080ULL) >> 56; }

// A digit is 0x30..0x39: its high half 3, and its low half plus 6 below 16.
constexpr uint64_t DigitWordMarks(uint64_t word) {
  uint64_t wrong = ((word & 0xF0F0F0F0F0F0F0F0ULL) ^ 0x3030303030303030ULL) |
                   (((word & 0x0F0F0F0F0F0F0F0FULL) + 0x0606060606060606ULL) & 0x1010101010101010ULL);
  return Gather(ZeroByteMarks(wrong));
}

constexpr uint64_t BlankWordMarks(uint64_t word) {
  return Gather(ZeroByteMarks(word ^ 0x2020202020202020ULL));
}

constexpr ByteMarks MarkChunkInWords(Chunk chunk) {
  return {BlankWordMarks(chunk.low) | BlankWordMarks(chunk.high) << 8,
          DigitWordMarks(chunk.low) | DigitWordMarks(chunk.high) << 8};
}

#if defined(__SSE2__)

// All sixteen bytes at once in vector compares.
inline ByteMarks MarkChunkInVector(Chunk chunk) {
  __m128i bytes = _mm_set_epi64x(static_cast<long long>(chunk.high), static_cast<long long>(chunk.low));
  __m128i blanks = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
  // Digits are the bytes that, less '0', are below 10 unsigned; a signed
  // compare does it once both sides are moved down by 128.
  __m128i shifted = _mm_xor_si128(_mm_sub_epi8(bytes, _mm_set1_epi8('0')), _mm_set1_epi8(-128));
  __m128i digits = _mm_cmplt_epi8(shifted, _mm_set1_epi8(-128 + 10));
  return {static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(blanks))),
          static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(digits)))};
}

inline ByteMarks MarkChunk(Chunk chunk) { return MarkChunkInVector(chunk); }

#else

inline ByteMarks MarkChunk(Chunk chunk) { return MarkChunkInWords(chunk); }

#endif

}  // namespace byte_marks_detail

// Bits first .. end - 1 (end <= 64).
constexpr uint64_t MarkRange(size_t first, size_t end) {
  if (first >= end) return 0;
  uint64_t below_end = end >= 64 ? ~uint64_t{0} : (uint64_t{1} << end) - 1;
  return below_end & ~((uint64_t{1} << first) - 1);
}

// Hands `take` each sixteen bytes of `text` with the place they start at,
// the last chunk overlapping the one before it; a text under sixteen bytes
// is one chunk, zero past its end, so that `take` must keep the marks of
// those bytes out (a mark of bytes past the text is never asked for).
template <typename Take>
[[gnu::always_inline]] inline void ForEachChunk(std::string_view text, Take take) {
  using namespace byte_marks_detail;
  const size_t n = text.size();
  if (n < 16) {
    take(LoadUnderSixteen(text.data(), n), size_t{0});
    return;
  }
  for (size_t at = 0;; at += 16) {
    const size_t start = at + 16 <= n ? at : n - 16;
    take(Chunk{Load<uint64_t>(text.data() + start), Load<uint64_t>(text.data() + start + 8)}, start);
    if (start + 16 == n) return;
  }
}

// The marks of a text of at most kMostMarkedBytes bytes (longer texts are
// marked up to there).
[[gnu::always_inline]] inline ByteMarks MarkBytes(std::string_view text) {
  using namespace byte_marks_detail;
  text = text.substr(0, kMostMarkedBytes);
  ByteMarks marks;
  ForEachChunk(text, [&](Chunk chunk, size_t start) {
    const ByteMarks chunk_marks = MarkChunk(chunk);
    marks.blanks |= chunk_marks.blanks << start;
    marks.digits |= chunk_marks.digits << start;
  });
  const uint64_t in = MarkRange(0, text.size());
  return {marks.blanks & in, marks.digits & in};
}

// The number of marked bytes at the start of a text, and at the end of a
// text of `size` bytes.
constexpr size_t LeadingCount(uint64_t marks) { return static_cast<size_t>(std::countr_one(marks)); }
constexpr size_t TrailingCount(uint64_t marks, size_t size) {
  return size == 0 ? 0 : static_cast<size_t>(std::countl_one(marks << (64 - size)));
}

namespace byte_marks_detail {

// The bytes of sixteen that are not printable ASCII (0x20..0x7E).
inline uint64_t NonPrintableMarks(Chunk chunk) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_set_epi64x(static_cast<long long>(chunk.high), static_cast<long long>(chunk.low));
  // Bytes from 0x80 on are negative as signed, so below ' ' too.
  const __m128i wrong =
      _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F)));
  return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(wrong)));
#else
  uint64_t marks = 0;
  for (int i = 0; i < 16; ++i) {
    const unsigned char b = static_cast<unsigned char>((i < 8 ? chunk.low : chunk.high) >> (8 * (i % 8)));
    if (b < 0x20 || b > 0x7E) marks |= uint64_t{1} << i;
  }
  return marks;
#endif
}

}  // namespace byte_marks_detail

// Whether every byte of `text` (of any length) is printable ASCII
// (0x20..0x7E), sixteen at a time.
inline bool IsPrintableAscii(std::string_view text) {
  using namespace byte_marks_detail;
  uint64_t wrong = 0;
  ForEachChunk(text, [&](Chunk chunk, size_t start) {
    wrong |= NonPrintableMarks(chunk) & MarkRange(0, text.size() - start);
  });
  return wrong == 0;
}

}  // namespace quillon
