// The on-disk codecs as pure functions: header, field descriptors, field
// values, memo pointers and memo blocks.
#include <gtest/gtest.h>

#include "platform/engine/csv_line.h"
#include "platform/engine/dbf_field_codec.h"
#include "platform/engine/dbf_field_descriptor.h"
#include "platform/engine/dbf_header.h"
#include "platform/engine/memo_block.h"

namespace quillon {
namespace {

// The header of the worked example: 0x83, 2024-01-31, 2 records, 193, 38.
const std::string kExampleHeader = std::string("\x83\x7C\x01\x1F\x02\x00\x00\x00\xC1\x00\x26\x00", 12) +
                                   std::string(17, '\0') + "\x57" + std::string(2, '\0');

// The example header is 32 bytes: twelve set bytes, seventeen NULs, the language driver byte 0x57
// at offset 29 and two more NULs. Decoding and then encoding it must give back every byte, the
// reserved NULs included.
TEST(DbfCodec, HeaderDecodesAndEncodesTheWorkedExample) {
  DbfHeader h = DecodeDbfHeader(kExampleHeader);
  EXPECT_EQ(h.version, 0x83);
  EXPECT_EQ(h.record_count, 2u);
  EXPECT_EQ(h.header_length, 193);
  EXPECT_EQ(h.record_length, 38);
  EXPECT_EQ(h.language_driver, 0x57);
  // The year byte 0x7C is 124, read from 1900 as 2024; the month byte is 1 and the day byte 0x1F
  // is 31.
  EXPECT_EQ(h.LastUpdate(), *Date::FromYmd(2024, 1, 31));
  EXPECT_EQ(EncodeDbfHeader(h), kExampleHeader);
}

// Year bytes 124 and 101 count from 1900 to give 2024 and 2001, yet a small byte such as 24 is
// read as 2024 and 96 as 1996. An impossible month 13 or a 30 February gives the empty date, as
// all zeros do, and the empty date reports year 0.
TEST(DbfCodec, LastUpdateReadsBothYearConventions) {
  struct Case {
    int year_byte, month, day;
    int year;  // 0: empty date
  } cases[] = {{124, 1, 31, 2024}, {24, 1, 31, 2024}, {96, 8, 17, 1996}, {101, 2, 28, 2001},
               {0, 0, 0, 0},       {99, 13, 1, 0},    {99, 2, 30, 0}};
  for (const auto& c : cases) {
    DbfHeader h;
    h.year_byte = static_cast<uint8_t>(c.year_byte);
    h.month = static_cast<uint8_t>(c.month);
    h.day = static_cast<uint8_t>(c.day);
    EXPECT_EQ(h.LastUpdate().year(), c.year) << c.year_byte << "-" << c.month << "-" << c.day;
  }
  DbfHeader h;
  // Writing stores the year less 1900, so 2026 becomes 126, and keeps the month and day as they
  // are.
  h.SetLastUpdate(*Date::FromYmd(2026, 12, 16));
  EXPECT_EQ(h.year_byte, 126);
  EXPECT_EQ(h.month, 12);
  EXPECT_EQ(h.day, 16);
}

// Builds one 32-byte field descriptor: the name from byte 0, the type letter at byte 11, the
// length at 16 and the decimals at 17, all else NUL. Each count keeps only its low byte, so a
// length over 255 is given as its low byte in length and its high byte in decimals.
std::string Descriptor(const std::string& name, char type, int length, int decimals) {
  std::string d(32, '\0');
  d.replace(0, name.size(), name);
  d[11] = type;
  d[16] = static_cast<char>(length);
  d[17] = static_cast<char>(decimals);
  return d;
}

// Puts the descriptors after a 32-byte all-NUL main header and, unless told not to, ends them with
// the 0x0D terminator; the record length to check against goes to DecodeFieldLayout separately.
std::string HeaderWith(const std::vector<std::string>& descriptors, bool terminator = true) {
  std::string h(32, '\0');
  for (const auto& d : descriptors) h += d;
  if (terminator) h += '\x0D';
  return h;
}

// A lower-case known letter still decodes to its type, and the name ends at the first NUL, so
// bytes after it are not read.
TEST(DbfCodec, DescriptorNamesStopAtNulAndTrim) {
  FieldDescriptor d = DecodeFieldDescriptor(Descriptor("amount", 'n', 8, 2));
  EXPECT_EQ(d.name, "amount");
  EXPECT_EQ(d.type, FieldType::kNumeric);  // a known type letter in lower case
  std::string junk = Descriptor("NAME", 'C', 10, 0);
  junk.replace(5, 3, "XYZ");  // garbage after the first NUL
  EXPECT_EQ(DecodeFieldDescriptor(junk).name, "NAME");
  // Eleven letters fill every byte before the type letter and leave no NUL, and the name is still
  // read whole.
  EXPECT_EQ(DecodeFieldDescriptor(Descriptor("ELEVENCHARS", 'C', 1, 0)).name, "ELEVENCHARS");
  // G is not a type the codec knows: it decodes as kUnknown and keeps the stored letter.
  const FieldDescriptor picture = DecodeFieldDescriptor(Descriptor("PIC", 'G', 10, 0));
  EXPECT_EQ(picture.type, FieldType::kUnknown);
  EXPECT_EQ(picture.letter, 'G');
  // Fields are given as name, type, length, decimals, offset. Encoding writes the name in upper
  // case, and a character length of 300, too wide for one byte, goes out as 300 - 256 = 44 in byte
  // 16 with the 1 carried into byte 17.
  FieldInfo f{"note", FieldType::kCharacter, 300, 0, 1};
  std::string encoded = EncodeFieldDescriptor(f);
  EXPECT_EQ(encoded.substr(0, 5), std::string("NOTE\0", 5));
  EXPECT_EQ(static_cast<unsigned char>(encoded[16]), 300 % 256);
  EXPECT_EQ(static_cast<unsigned char>(encoded[17]), 1);
}

// A known type letter reads in either case and is written back in upper
// case; any other letter is kept as it was stored and written back so.
TEST(DbfCodec, TypeLettersReadAndWriteBack) {
  struct Case {
    char stored;
    FieldType type;
    char written;
  };
  const Case cases[] = {
      {'C', FieldType::kCharacter, 'C'}, {'c', FieldType::kCharacter, 'C'},
      {'N', FieldType::kNumeric, 'N'},   {'n', FieldType::kNumeric, 'N'},
      {'D', FieldType::kDate, 'D'},      {'d', FieldType::kDate, 'D'},
      {'L', FieldType::kLogical, 'L'},   {'l', FieldType::kLogical, 'L'},
      {'M', FieldType::kMemo, 'M'},      {'m', FieldType::kMemo, 'M'},
      {'G', FieldType::kUnknown, 'G'},   {'x', FieldType::kUnknown, 'x'},
      {'@', FieldType::kUnknown, '@'},   {'\x01', FieldType::kUnknown, '\x01'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.stored));
    // A record length of 5 is the one-byte deletion mark plus the four-byte field.
    auto fields = DecodeFieldLayout(HeaderWith({Descriptor("F", c.stored, 4, 0)}), 5, "x.dbf");
    ASSERT_TRUE(fields.ok()) << fields.status().message();
    const FieldInfo& field = (*fields)[0];
    EXPECT_EQ(field.type, c.type);
    EXPECT_EQ(TypeLetter(field), c.written);
    // The expected descriptor differs from the stored one only in the letter, so comparing all 32
    // bytes shows nothing else changes on the way back.
    EXPECT_EQ(EncodeFieldDescriptor(field), Descriptor("F", c.written, 4, 0));
  }
}

// Offsets run on from byte 1, after the deletion mark: 1 + 10 = 11 for AMOUNT, 11 + 8 = 19 for D,
// and 19 + 8 = 27 is the record length given.
TEST(DbfCodec, LayoutGivesOffsetsAndTheStructure) {
  auto fields = DecodeFieldLayout(HeaderWith({Descriptor("NAME", 'C', 10, 0), Descriptor("AMOUNT", 'N', 8, 2),
                                              Descriptor("D", 'D', 8, 0)}),
                                  27, "x.dbf");
  ASSERT_TRUE(fields.ok());
  ASSERT_EQ(fields->size(), 3u);
  EXPECT_EQ((*fields)[0].offset, 1);
  EXPECT_EQ((*fields)[1].offset, 11);
  EXPECT_EQ((*fields)[1].decimals, 2);
  EXPECT_EQ((*fields)[2].offset, 19);
}

// A missing terminator or trailing NULs are tolerated, and a record longer than its fields is
// accepted; a record shorter than its fields, or a header with no fields at all, is refused as
// corruption.
TEST(DbfCodec, LayoutOfDamagedOrOddHeaders) {
  struct Case {
    const char* what;
    std::string header;
    uint16_t record_length;
    int fields;            // -1: refused
    int first_length = 0;  // of field 1 when read
  } cases[] = {
      {"no terminator", HeaderWith({Descriptor("A", 'C', 5, 0)}, false), 6, 1, 5},
      {"padding after terminator", HeaderWith({Descriptor("A", 'C', 5, 0)}) + std::string(263, '\0'), 6, 1,
       5},
      {"NUL padding without terminator",
       HeaderWith({Descriptor("A", 'C', 5, 0)}, false) + std::string(64, '\0'), 6, 1, 5},
      {"record longer than fields", HeaderWith({Descriptor("A", 'C', 5, 0)}), 9, 1, 5},
      {"record shorter than fields", HeaderWith({Descriptor("A", 'C', 5, 0)}), 4, -1},
      {"no fields", HeaderWith({}), 1, -1},
      {"C length high byte", HeaderWith({Descriptor("LONG", 'C', 44, 1)}), 301, 1, 300},
      {"C junk decimal byte", HeaderWith({Descriptor("A", 'C', 5, 3)}), 6, 1, 5},
      {"zero-length field", HeaderWith({Descriptor("Z", 'C', 0, 0), Descriptor("A", 'C', 2, 0)}), 3, 2, 0},
  };
  // For LONG the decimals byte 1 is read as the length's high byte, 1 × 256 + 44 = 300, in a
  // 301-byte record; the decimals byte 3 of the junk case is not, and that field stays five long.
  // A zero-length field is kept: 1 + 0 + 2 = 3.
  for (const auto& c : cases) {
    auto fields = DecodeFieldLayout(c.header, c.record_length, "bad.dbf");
    if (c.fields < 0) {
      ASSERT_FALSE(fields.ok()) << c.what;
      EXPECT_EQ(fields.status().code(), Status::Code::kCorruption) << c.what;
      // rfind at position 0 matches only a prefix, so the message must begin with the file's name
      // and a colon.
      EXPECT_EQ(fields.status().message().rfind("bad.dbf: ", 0), 0u) << c.what;
      continue;
    }
    ASSERT_TRUE(fields.ok()) << c.what << ": " << fields.status().message();
    EXPECT_EQ(static_cast<int>(fields->size()), c.fields) << c.what;
    EXPECT_EQ((*fields)[0].length, c.first_length) << c.what;
  }
}

// A Visual FoxPro V field keeps its length in its last byte when the value
// is shorter than the field, and says so by a bit of _NullFlags; bits are
// given in field order, a V field's length bit before its null bit.
TEST(DbfCodec, VarCharAndNullBitsOfVisualFoxPro) {
  using namespace std::string_literals;
  // The record is 1 + 6 + 3 + 1 = 11 bytes: mark, V, C and the one-byte _NullFlags. Byte 18 of a
  // descriptor carries its flags, here marking V and C nullable and _NullFlags a system field.
  std::string nullable_v = Descriptor("V", 'V', 6, 0), nullable_c = Descriptor("C", 'C', 3, 0),
              flags = Descriptor("_NullFlags", '0', 1, 0);
  nullable_v[18] = nullable_c[18] = kNullableField;
  flags[18] = kSystemField;
  auto fields = DecodeFieldLayout(HeaderWith({nullable_v, nullable_c, flags}), 11, "v.dbf",
                                  TableVersion::kVisualFoxPro);
  ASSERT_TRUE(fields.ok()) << fields.status().message();
  ASSERT_EQ(fields->size(), 2u);  // _NullFlags is the record's, not the user's
  const FieldInfo& v = (*fields)[0];
  const FieldInfo& c = (*fields)[1];
  // With bits in field order, 0x01 says V is short, 0x02 that V is null and 0x04 that C is null.
  struct Case {
    const char* what;
    std::string record;  // mark, V(6), C(3), _NullFlags
    std::string v_text, c_text;
    bool v_null, c_null;
    std::string csv;
  } cases[] = {
      {"full V", " abcdefxyz\x00"s, "abcdef", "xyz", false, false, "abcdef,xyz\r\n"},
      {"short V", " ab??\x7f\x02xyz\x01"s, "ab    ", "xyz", false, false, "ab,xyz\r\n"},
      {"empty short V", " \x00\x00\x00\x00\x00\x00xyz\x01"s, "      ", "xyz", false, false, ",xyz\r\n"},
      {"length past the field", " abcdef\x09xy\x01"s, "abcde ", "\x09xy", false, false, "abcde,\x09xy\r\n"},
      {"null V", " abcdefxyz\x02"s, "      ", "xyz", true, false, ",xyz\r\n"},
      {"null C", " abcdefxyz\x04"s, "abcdef", "   ", false, true, "abcdef,\r\n"},
  };
  const CsvLine line(*fields, CodePage{1252}, false);
  for (const Case& k : cases) {
    ASSERT_EQ(k.record.size(), 11u) << k.what;
    // In the short case V's last byte 2 gives the length, so "ab" is kept and the rest padded with
    // blanks. Where the last byte is 'f', a length past the field, the first five bytes, all but
    // the length byte, are kept.
    EXPECT_EQ(DecodeRecordField(v, k.record).text, k.v_text) << k.what;
    EXPECT_EQ(DecodeRecordField(c, k.record).text, k.c_text) << k.what;
    // A null field decodes as blanks and is written to the CSV as an empty value.
    EXPECT_EQ(IsNull(v, k.record), k.v_null) << k.what;
    EXPECT_EQ(IsNull(c, k.record), k.c_null) << k.what;
    std::string csv;
    line.AppendRecord(csv, k.record);
    EXPECT_EQ(csv, k.csv) << k.what;
  }
}

TEST(DbfCodec, FieldValuesDecode) {
  FieldInfo n{"N", FieldType::kNumeric, 8, 2, 1};
  struct NumberCase {
    const char* bytes;
    double number;
  } numbers[] = {{"   12.50", 12.5}, {"   -3.00", -3}, {"        ", 0}, {"********", 0},
                 {"   1,25 ", 1.25}, {"0.00**  ", 0},  {"  +7    ", 7}, {"\0\0\0\0\0\0\0\0", 0}};
  // Blanks, stars and NULs all give 0, a comma is read as the decimal point (1,25 is 1.25) and a
  // leading plus is accepted; whatever the bytes, the value keeps the field's width 8 and decimals
  // 2.
  for (const auto& c : numbers) {
    Value v = DecodeFieldValue(n, std::string_view(c.bytes, 8));
    EXPECT_EQ(v.type, ValueType::kNumeric);
    EXPECT_DOUBLE_EQ(v.number, c.number) << c.bytes;
    EXPECT_EQ(v.width, 8);
    EXPECT_EQ(v.decimals, 2);
  }
  FieldInfo d{"D", FieldType::kDate, 8, 0, 1};
  EXPECT_EQ(DecodeFieldValue(d, "20240229").date, *Date::FromYmd(2024, 2, 29));
  // An all-zero date, a month 13, a blank inside or plain letters give the empty date rather than
  // an error.
  for (const char* empty : {"        ", "00000000", "20231301", "2024 1 1", "garbage!"})
    EXPECT_TRUE(DecodeFieldValue(d, empty).date.empty()) << empty;
  FieldInfo l{"L", FieldType::kLogical, 1, 0, 1};
  // Only T, t, Y and y are true; every other byte tried, blank and ? included, is false.
  for (char c : std::string("TtYy")) EXPECT_TRUE(DecodeFieldValue(l, std::string(1, c)).logical);
  for (char c : std::string("FfNn? x")) EXPECT_FALSE(DecodeFieldValue(l, std::string(1, c)).logical);
  FieldInfo c{"C", FieldType::kCharacter, 6, 0, 1};
  // Trailing NULs turn into blanks, but a NUL followed by other bytes stays as it is.
  EXPECT_EQ(DecodeFieldValue(c, std::string("ab\0\0\0\0", 6)).text, "ab    ");
  EXPECT_EQ(DecodeFieldValue(c, std::string("a\0b   ", 6)).text, std::string("a\0b   ", 6));
  // A field of unknown type decodes to its raw bytes as a character value.
  FieldInfo g{"G", FieldType::kUnknown, 4, 0, 1, 'G'};
  Value raw = DecodeFieldValue(g, "\x01\x02\x03\x04");
  EXPECT_EQ(raw.type, ValueType::kCharacter);
  EXPECT_EQ(raw.text, "\x01\x02\x03\x04");
}

TEST(DbfCodec, FieldValuesEncode) {
  FieldInfo n{"N", FieldType::kNumeric, 8, 2, 1};
  // Numbers are right-aligned in the field with the field's count of decimals.
  EXPECT_EQ(*EncodeFieldValue(n, Value::Numeric(12.5)), "   12.50");
  EXPECT_EQ(*EncodeFieldValue(n, Value::Numeric(-3)), "   -3.00");
  // 123456.789 at two decimals needs nine characters, 123456.79, one more than the field's 8, so
  // the field is filled with stars.
  EXPECT_EQ(*EncodeFieldValue(n, Value::Numeric(123456.789)), "********");
  FieldInfo c{"C", FieldType::kCharacter, 4, 0, 1};
  // Text is padded with blanks or cut at the field's length.
  EXPECT_EQ(*EncodeFieldValue(c, Value::Character("ab")), "ab  ");
  EXPECT_EQ(*EncodeFieldValue(c, Value::Character("abcdef")), "abcd");
  FieldInfo d{"D", FieldType::kDate, 8, 0, 1};
  EXPECT_EQ(*EncodeFieldValue(d, Value::OfDate(*Date::FromYmd(1999, 12, 31))), "19991231");
  // The empty date is written as eight blanks.
  EXPECT_EQ(*EncodeFieldValue(d, Value::OfDate(Date())), "        ");
  FieldInfo l{"L", FieldType::kLogical, 1, 0, 1};
  EXPECT_EQ(*EncodeFieldValue(l, Value::Logical(true)), "T");
  EXPECT_EQ(*EncodeFieldValue(l, Value::Logical(false)), "F");
  // Encoding fails for a character value in a numeric field, a date field not 8 long, any unknown
  // type and an undefined logical value.
  EXPECT_FALSE(EncodeFieldValue(n, Value::Character("1")).ok());
  EXPECT_FALSE(EncodeFieldValue(FieldInfo{"D", FieldType::kDate, 6, 0, 1}, Value::OfDate(Date())).ok());
  EXPECT_FALSE(
      EncodeFieldValue(FieldInfo{"G", FieldType::kUnknown, 4, 0, 1, 'G'}, Value::Character("x")).ok());
  EXPECT_FALSE(EncodeFieldValue(l, Value::Undefined()).ok());
}

TEST(MemoCodec, PointersAndBlocks) {
  // Pointers are ten characters read as a decimal block number, with blanks on either side or
  // leading zeros; blanks, zero, a blank between digits, a non-digit or 9999999999 give no
  // pointer.
  EXPECT_EQ(ParseMemoPointer("         1"), 1u);
  EXPECT_EQ(ParseMemoPointer("0000000017"), 17u);
  EXPECT_EQ(ParseMemoPointer("17        "), 17u);
  EXPECT_EQ(ParseMemoPointer("          "), std::nullopt);
  EXPECT_EQ(ParseMemoPointer("0000000000"), std::nullopt);
  EXPECT_EQ(ParseMemoPointer("     1 2  "), std::nullopt);
  EXPECT_EQ(ParseMemoPointer("    12x   "), std::nullopt);
  EXPECT_EQ(ParseMemoPointer("9999999999"), std::nullopt);
  // Formatting right-aligns the number in ten characters, and no pointer becomes ten blanks.
  EXPECT_EQ(FormatMemoPointer(42), "        42");
  EXPECT_EQ(FormatMemoPointer(std::nullopt), "          ");
  // The next-free number comes back whole at 70000, a value past 16 bits.
  EXPECT_EQ(DecodeMemoNextFree(EncodeMemoNextFree(70000)), 70000u);
  // A new memo file header is one 512-byte block with the next free block at 1 and byte 16 set to
  // 3.
  std::string header = NewMemoFileHeader();
  EXPECT_EQ(header.size(), 512u);
  EXPECT_EQ(DecodeMemoNextFree(header), 1u);
  EXPECT_EQ(header[16], 3);
  // A text is stored followed by two 0x1A bytes.
  EXPECT_EQ(EncodeMemoText("hi"), "hi\x1A\x1A");
  // Those two end bytes count against a 512-byte block: 510 bytes of text plus 2 fill one block,
  // and 511 plus 2 is 513, spilling into a second.
  EXPECT_EQ(MemoBlocksFor(0), 1u);
  EXPECT_EQ(MemoBlocksFor(510), 1u);
  EXPECT_EQ(MemoBlocksFor(511), 2u);
  // Next block: the later of the header and the file's end.
  EXPECT_EQ(MemoAppendBlock(1, 512), 1u);
  // A 532-byte file ends partway into block 1, so the next whole block is 2, ahead of the stale
  // header's 1.
  EXPECT_EQ(MemoAppendBlock(1, 512 + 20), 2u);       // stale header
  EXPECT_EQ(MemoAppendBlock(5, 1024), 5u);           // header ahead of the file
  // A header value far past a 1024-byte file is passed over, and the file's end, block 2, is used.
  EXPECT_EQ(MemoAppendBlock(0xFFFFFFF0, 1024), 2u);  // garbage header
  // With no header value and an empty file the next block is still 1, since block 0 holds the
  // header.
  EXPECT_EQ(MemoAppendBlock(0, 0), 1u);
}

}  // namespace
}  // namespace quillon
