// Byte marks against a byte-by-byte reading of the same texts: every byte
// value at every place of a chunk, every text length up to the limit, and
// the vector and word forms of the chunk marks against each other.
#include "platform/engine/byte_marks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/test_seed.h"

namespace quillon {
namespace {

ByteMarks SlowMarks(std::string_view text) {
  ByteMarks marks;
  for (size_t i = 0; i < text.size() && i < kMostMarkedBytes; ++i) {
    if (text[i] == ' ') marks.blanks |= uint64_t{1} << i;
    if (text[i] >= '0' && text[i] <= '9') marks.digits |= uint64_t{1} << i;
  }
  return marks;
}

void ExpectMarks(std::string_view text) {
  ByteMarks want = SlowMarks(text);
  ByteMarks got = MarkBytes(text);
  ASSERT_EQ(got.blanks, want.blanks) << "blanks of \"" << text << "\" (" << text.size() << " bytes)";
  ASSERT_EQ(got.digits, want.digits) << "digits of \"" << text << "\" (" << text.size() << " bytes)";
}

TEST(ByteMarks, EveryByteValueAtEveryPlaceOfAChunk) {
  for (size_t place = 0; place < 16; ++place) {
    for (int value = 0; value < 256; ++value) {
      std::string text(16, 'x');
      text[place] = static_cast<char>(value);
      ExpectMarks(text);
      byte_marks_detail::Chunk chunk{byte_marks_detail::Load<uint64_t>(text.data()),
                                     byte_marks_detail::Load<uint64_t>(text.data() + 8)};
      ByteMarks in_words = byte_marks_detail::MarkChunkInWords(chunk);
      EXPECT_EQ(in_words.blanks, SlowMarks(text).blanks);
      EXPECT_EQ(in_words.digits, SlowMarks(text).digits);
    }
  }
}

TEST(ByteMarks, EveryLengthReadsOnlyItsOwnBytes) {
  std::mt19937 random(testing::TestSeed(7));
  const std::string alphabet = " 0123456789-.a/:\x80\xff";
  // The text sits in a longer buffer of digits and blanks, so that a read
  // past its end would show in the marks.
  std::string buffer(200, ' ');
  for (size_t length = 0; length <= kMostMarkedBytes + 6; ++length) {
    for (int round = 0; round < 200; ++round) {
      for (char& c : buffer) c = alphabet[random() % alphabet.size()];
      ExpectMarks(std::string_view(buffer).substr(50, length));
    }
  }
}

#if defined(__SSE2__)
TEST(ByteMarks, VectorAndWordFormsAgree) {
  std::mt19937_64 random(testing::TestSeed(11));
  for (int round = 0; round < 100000; ++round) {
    byte_marks_detail::Chunk chunk{random(), random()};
    // Bias half of the bytes to blanks and digits.
    if (round % 2) chunk.low = (chunk.low & 0x0F0F0F0F0F0F0F0FULL) | 0x2020202030303030ULL;
    ByteMarks vector = byte_marks_detail::MarkChunkInVector(chunk);
    ByteMarks words = byte_marks_detail::MarkChunkInWords(chunk);
    ASSERT_EQ(vector.blanks, words.blanks);
    ASSERT_EQ(vector.digits, words.digits);
  }
}
#endif

TEST(ByteMarks, CountsAndRanges) {
  struct Case {
    std::string text;
    size_t leading_blanks, trailing_blanks;
  };
  for (const Case& c : std::vector<Case>{{"", 0, 0},
                                         {"   ", 3, 3},
                                         {"  12.50", 2, 0},
                                         {"SMITH     ", 0, 5},
                                         {" a ", 1, 1},
                                         {std::string(64, ' '), 64, 64},
                                         {std::string(63, ' ') + "x", 63, 0},
                                         {"x" + std::string(63, ' '), 0, 63}}) {
    uint64_t blanks = MarkBytes(c.text).blanks;
    EXPECT_EQ(LeadingCount(blanks), c.leading_blanks) << '"' << c.text << '"';
    EXPECT_EQ(TrailingCount(blanks, c.text.size()), c.trailing_blanks) << '"' << c.text << '"';
  }
  EXPECT_EQ(MarkRange(0, 0), 0u);
  EXPECT_EQ(MarkRange(3, 2), 0u);
  EXPECT_EQ(MarkRange(1, 4), 0b1110u);
  EXPECT_EQ(MarkRange(0, 64), ~uint64_t{0});
  EXPECT_EQ(MarkRange(63, 64), uint64_t{1} << 63);
}

// Printable ASCII is told sixteen bytes at a time: a byte outside it is
// seen at every place of a text of any length, chunk edges included, and
// nothing past the text is looked at.
TEST(ByteMarks, PrintableAsciiIsSeenAtEveryPlace) {
  for (size_t size = 0; size <= 40; ++size) {
    const std::string printable(size, 'a');
    EXPECT_TRUE(IsPrintableAscii(printable)) << size;
    for (size_t at = 0; at < size; ++at) {
      for (const char odd : {'\0', '\x1F', '\x7F', '\x80', '\xFF'}) {
        std::string text = printable;
        text[at] = odd;
        EXPECT_FALSE(IsPrintableAscii(text)) << size << " " << at << " " << static_cast<int>(odd);
      }
    }
    // The ends of the range, and a control byte just past the text.
    std::string edges(size, ' ');
    for (size_t at = 1; at < size; at += 2) edges[at] = '~';
    const std::string followed = edges + '\n';
    EXPECT_TRUE(IsPrintableAscii(std::string_view(followed).substr(0, size))) << size;
  }
}

}  // namespace
}  // namespace quillon
