#include "platform/base/code_page.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

constexpr CodePage k437{437}, k850{850}, k852{852}, k865{865}, k866{866}, k1250{1250}, k1251{1251},
    k1252{1252}, kLatin1{CodePage::kLatin1}, kUtf8{CodePage::kUtf8};

std::string Utf8(char32_t glyph) {
  std::string out;
  AppendUtf8(out, glyph);
  return out;
}

struct GlyphCase {
  unsigned char byte;
  CodePage page;
  char32_t glyph;
};

TEST(CodePageTest, KnownGlyphs) {
  const GlyphCase cases[] = {
      {'A', k437, U'A'},     {0x81, k437, U'ü'},  {0xC9, k437, U'╔'},  {0xB3, k437, U'│'},
      {0xE1, k437, U'ß'},    {0x9B, k850, U'ø'},  {0xD5, k850, U'ı'},  {0xA5, k852, U'ą'},
      {0x9B, k865, U'ø'},    {0xAF, k865, U'¤'},  {0x80, k866, U'А'},  {0xE0, k866, U'р'},
      {0xB9, k1250, U'ą'},   {0xC0, k1251, U'А'}, {0x80, k1252, U'€'}, {0xE9, k1252, U'é'},
      {0xE9, kLatin1, U'é'}, {0x01, k437, U'☺'},  {0x1B, k1252, U'←'}, {0x7F, k850, U'⌂'},
      {0x00, k437, U' '},    {0x0A, kUtf8, U'◙'},
  };
  for (const GlyphCase& c : cases) {
    EXPECT_EQ(Utf8(GlyphOf(c.byte, c.page)), Utf8(c.glyph)) << int(c.byte) << " in " << c.page.number;
  }
}

// No byte of any page may reach the terminal as a control character.
TEST(CodePageTest, EveryByteOfEveryPageIsPrintable) {
  for (int number :
       {437,  737,  850,  852,  857,  860,   861,   863,   865,   866,   874,   1250,  1251,  1252,
        1253, 1254, 1255, 1256, 1257, 10000, 10006, 10007, 10029, 28591, 28592, 28595, 28605, 65001}) {
    ASSERT_TRUE(IsKnownCodePage(number)) << number;
    for (int byte = 0; byte < 256; ++byte) {
      char32_t glyph = GlyphOf(static_cast<unsigned char>(byte), CodePage{number});
      EXPECT_GE(glyph, 0x20u) << number << " " << byte;
      EXPECT_FALSE(glyph >= 0x7F && glyph < 0xA0) << number << " " << byte;
      const std::u32string shown = DecodeToGlyphs(std::string(1, static_cast<char>(byte)), CodePage{number});
      ASSERT_EQ(shown.size(), 1u) << number << " " << byte;
      EXPECT_EQ(PrintableGlyph(shown[0]), shown[0]) << number << " " << byte;
    }
  }
}

TEST(CodePageTest, UndefinedBytesFallBackToCp437) {
  // 0x81 is undefined in Windows 1252 and a C1 control in ISO-8859-1.
  EXPECT_EQ(GlyphOf(0x81, k1252), U'ü');
  EXPECT_EQ(GlyphOf(0x9B, kLatin1), U'¢');
  EXPECT_EQ(GlyphOf(0xC9, CodePage{12345}), U'╔');  // unknown page reads as 437
}

TEST(CodePageTest, DecodesUtf8AndReplacesWhatCannotShow) {
  EXPECT_EQ(DecodeToUtf8("Zürich", kUtf8), "Zürich");
  EXPECT_EQ(DecodeToUtf8("a\xFF"
                         "b",
                         kUtf8),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(DecodeToUtf8("\xC3", kUtf8), "\xEF\xBF\xBD");                          // truncated sequence
  EXPECT_EQ(DecodeToUtf8("\xC0\xAF", kUtf8), "\xEF\xBF\xBD\xEF\xBF\xBD");          // overlong
  EXPECT_EQ(DecodeToUtf8("\xED\xA0\x80", kUtf8).find('\xED'), std::string::npos);  // surrogate
  // Escape, bell, C1 CSI, bidi override and a wide ideograph never reach a cell.
  std::u32string glyphs = DecodeToGlyphs("\x1B[2J\x07\xC2\x9B\xE2\x80\xAE\xE4\xB8\xAD", kUtf8);
  for (char32_t g : glyphs) EXPECT_EQ(PrintableGlyph(g), g);
  EXPECT_EQ(glyphs[0], U'←');
  EXPECT_EQ(glyphs.size(), 8u);
  EXPECT_EQ(DecodeToUtf8("\x1B[31m", k437), "←[31m");
}

// A terminal draws each of these in two cells or none: they would move every
// later column of a row, so each shows as one replacement glyph.
TEST(CodePageTest, OnlyCharactersOfOneCellReachACell) {
  struct CellCase {
    char32_t code_point;
    bool one_cell;
  };
  const CellCase cases[] = {
      {U'A', true},    {0xE9, true},     {0x20AC, true},   {0x2500, true},   {0x0903, true},
      {0xE000, true},  {0x0301, false},  {0x0E31, false},  {0x05B0, false},  {0x200D, false},
      {0xFE0F, false}, {0x00AD, false},  {0x4E2D, false},  {0xAC00, false},  {0xFF21, false},
      {0x3000, false}, {0x1F600, false}, {0x2615, false},  {0x231A, false},  {0x1160, false},
      {0x0378, false}, {0x2066, false},  {0xE0001, false}, {0x20000, false}, {0x110000, false},
      {0xD800, false},
  };
  for (const CellCase& c : cases) {
    EXPECT_EQ(PrintableGlyph(c.code_point), c.one_cell ? c.code_point : U'\uFFFD')
        << std::hex << static_cast<uint32_t>(c.code_point);
  }
  // A page's own combining mark (Thai mai han-akat) shows as the glyph too.
  EXPECT_EQ(DecodeToGlyphs("\xD1", CodePage{874}), U"\uFFFD");
}

TEST(CodePageTest, EncodesTypedGlyphs) {
  EXPECT_EQ(EncodeGlyph(U'é', k437), "\x82");
  EXPECT_EQ(EncodeGlyph(U'é', k1252), "\xE9");
  EXPECT_EQ(EncodeGlyph(U'Ж', k866), "\x86");
  EXPECT_EQ(EncodeGlyph(U'Ж', k1251), "\xC6");
  EXPECT_EQ(EncodeGlyph(U'Ж', kUtf8), "Ж");
  EXPECT_EQ(EncodeGlyph(U'x', k852), "x");
  EXPECT_FALSE(EncodeGlyph(U'Ж', k437));
  EXPECT_FALSE(EncodeGlyph(U'☺', k437));  // never a control byte
  EXPECT_FALSE(EncodeGlyph(0x1B, kUtf8));
  for (int byte = 0x80; byte < 0x100; ++byte) {
    char32_t glyph = GlyphOf(static_cast<unsigned char>(byte), k850);
    EXPECT_EQ(EncodeGlyph(glyph, k850), std::string(1, static_cast<char>(byte))) << byte;
  }
}

// Bytes a Windows page leaves undefined show as in code page 437 (0x90 as
// "É" in 1252), but a typed letter is stored as the page's own byte, the
// one other programs read as that letter.
TEST(CodePageTest, TypedLettersTakeThePagesOwnByteNotAnUndefinedOnesLook) {
  EXPECT_EQ(GlyphOf(0x90, k1252), U'É');
  struct Case {
    char32_t glyph;
    const char* byte;
  };
  for (const Case& c :
       {Case{U'É', "\xC9"}, Case{U'Å', "\xC5"}, Case{U'ü', "\xFC"}, Case{U'ì', "\xEC"}, Case{U'¥', "\xA5"}}) {
    EXPECT_EQ(EncodeGlyph(c.glyph, k1252), std::string(c.byte)) << static_cast<uint32_t>(c.glyph);
  }
  // A character only an undefined byte would show is refused, not stored.
  EXPECT_FALSE(EncodeGlyph(U'ü', CodePage{1253}));  // 0x81 is undefined in 1253
}

// Typing is the inverse of the page's own table: every byte the page
// defines comes back as itself from its glyph, and no glyph is stored as a
// byte that only shows it through the code page 437 fallback of an
// undefined byte.
TEST(CodePageTest, EncodingIsTheInverseOfEachSinglePageTable) {
  for (int number : KnownCodePages()) {
    const CodePage page{number};
    if (page.is_utf8()) continue;
    int round_trips = 0;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      const unsigned char b = static_cast<unsigned char>(byte);
      const char32_t glyph = GlyphOf(b, page);
      const std::optional<std::string> stored = EncodeGlyph(glyph, page);
      // Display stand-ins (a mark that takes no cell, the soft hyphen's
      // "-") are not what the byte holds; they cannot be typed as it.
      if (glyph == 0xFFFD || glyph == U'-') continue;
      const bool fallback_look = number != 437 && glyph == GlyphOf(b, k437);
      if (stored == std::string(1, static_cast<char>(b))) {
        ++round_trips;
        continue;
      }
      // Only a byte the page leaves undefined, shown in its 437 look, may
      // encode otherwise: to the page's own byte of that glyph, or not at all.
      EXPECT_TRUE(fallback_look) << "page " << number << " byte " << byte;
      if (stored) {
        ASSERT_EQ(stored->size(), 1u);
        EXPECT_EQ(GlyphOf(static_cast<unsigned char>((*stored)[0]), page), glyph);
        EXPECT_NE(static_cast<unsigned char>((*stored)[0]), b);
      }
    }
    EXPECT_GE(round_trips, 75) << "page " << number;
  }
  // Letters typed in 1252 and Latin-1 tables are stored as the page's own bytes,
  // not 0x81 0x90 0x82 0x80 whose 437 looks they share.
  for (CodePage page : {k1252, kLatin1}) {
    std::string stored;
    for (char32_t glyph : std::u32string(U"üÉéÇ")) stored += EncodeGlyph(glyph, page).value_or("?");
    EXPECT_EQ(stored, "\xFC\xC9\xE9\xC7") << page.number;
  }
}

TEST(CodePageTest, UpperCase) {
  EXPECT_EQ(UpperBytes("abc xyz 123", k437), "ABC XYZ 123");
  EXPECT_EQ(UpperBytes("\x82\x81", k437), "\x90\x9A");   // éü -> ÉÜ
  EXPECT_EQ(UpperBytes("\x87", k437), "\x80");           // ç -> Ç
  EXPECT_EQ(UpperBytes("\xE1", k437), "\xE1");           // ß has no single upper case
  EXPECT_EQ(UpperBytes("\xE6\xF0", k1251), "\xC6\xD0");  // жр
  EXPECT_EQ(UpperBytes("straße ü", kUtf8), "STRAßE Ü");
}

struct CpgCase {
  const char* text;
  std::optional<int> page;
};

TEST(CodePageTest, CpgTexts) {
  const CpgCase cases[] = {
      {"UTF-8", 65001},
      {"utf8\n", 65001},
      {"1252", 1252},
      {"CP1251", 1251},
      {"cp866", 866},
      {"ISO-8859-1", 28591},
      {"88591", 28591},
      {"8859-2", 28592},
      {"LDID/87", 1252},
      {"LDID/38", 866},
      {"LDID/0", {}},
      {"LDID/999", {}},
      {"  437  ", 437},
      {"windows-1250", 1250},
      {"", {}},
      {"klingon", {}},
      {"932", {}},
      {"CP", {}},
      // The forms ArcGIS writes, and spellings of the same kind.
      {"ANSI 1252", 1252},
      {"ANSI 1250", 1250},
      {"ansi 1251\r\n", 1251},
      {"OEM 866", 866},
      {"OEM 850", 850},
      {"ANSI 936", {}},
      {"ANSI", {}},
      {"OEM", {}},
      {"CP-1252", 1252},
      {"windows1252", 1252},
      {"IBM_866", 866},
      {"\xEF\xBB\xBFUTF-8", 65001},
      {"ISO-8859-15", 28605},
      {"ANSI 12 52", {}},
  };
  for (const CpgCase& c : cases) {
    std::optional<CodePage> page = CodePageFromCpgText(c.text);
    ASSERT_EQ(page.has_value(), c.page.has_value()) << c.text;
    if (page) {
      EXPECT_EQ(page->number, *c.page) << c.text;
    }
  }
}

TEST(CodePageTest, EveryPageIsReadBackByItsName) {
  for (int number : KnownCodePages()) {
    const std::string name = CodePageName(CodePage{number});
    std::optional<CodePage> page = CodePageFromCpgText(name);
    ASSERT_TRUE(page.has_value()) << name;
    EXPECT_EQ(page->number, number) << name;
  }
  EXPECT_EQ(CodePageName(CodePage{866}), "866");
  EXPECT_EQ(CodePageName(CodePage{CodePage::kLatin1}), "ISO-8859-1");
  EXPECT_EQ(CodePageName(CodePage{CodePage::kUtf8}), "UTF-8");
}

TEST(CodePageTest, LanguageDriverBytes) {
  const std::pair<unsigned char, std::optional<int>> cases[] = {
      {0x00, {}},  {0x01, 437}, {0x02, 850},  {0x03, 1252}, {0x57, 1252}, {0x64, 852},
      {0x65, 866}, {0x66, 865}, {0xC8, 1250}, {0xC9, 1251}, {0x26, 866},  {0x13, {}},
      {0x7B, {}},  {0xFF, {}},  {0x1F, 852},  {0x17, 865},
  };
  for (const auto& [ldid, expected] : cases) {
    std::optional<CodePage> page = CodePageFromLanguageDriver(ldid);
    ASSERT_EQ(page.has_value(), expected.has_value()) << int(ldid);
    if (page) {
      EXPECT_EQ(page->number, *expected) << int(ldid);
      EXPECT_TRUE(IsKnownCodePage(page->number));
    }
  }
}

}  // namespace
}  // namespace quillon
