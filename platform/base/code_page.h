// Code pages: the 8-bit character sets a table's text may be stored in, and
// the translation of their bytes to screen glyphs and back.
//
// Every byte maps to a printable glyph: control bytes (0x00-0x1F, 0x7F) show
// as the code page 437 picture characters, so that no byte of a table can
// ever reach the terminal as a control character or escape sequence.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// Identified by the usual code page number: 437, 850, 852, 865, 866, 1250,
// 1251, 1252, ... ; 28591 is ISO-8859-1 and 65001 is UTF-8.
struct CodePage {
  int number = 437;
  static constexpr int kUtf8 = 65001;
  static constexpr int kLatin1 = 28591;
  bool is_utf8() const { return number == kUtf8; }
  bool operator==(const CodePage&) const = default;
};

// True when the translation tables below know this code page.
bool IsKnownCodePage(int number);
// Every code page known, in increasing order (UTF-8 as 65001).
std::vector<int> KnownCodePages();

// The code page named by the text of a .cpg file ("UTF-8", "1252", "CP1251",
// "ANSI 1250", "OEM 866", "ISO-8859-1", "LDID/87", ...); nothing when the
// text names none we know.
std::optional<CodePage> CodePageFromCpgText(std::string_view text);

// The name a user knows the page by: "437", "1252", "ISO-8859-1", "UTF-8".
// CodePageFromCpgText reads it back as the same page.
std::string CodePageName(CodePage page);

// The code page named by a dBase language driver byte (header offset 29);
// nothing for 0 or an unknown byte.
std::optional<CodePage> CodePageFromLanguageDriver(unsigned char ldid);

// The glyph (Unicode code point) that shows one byte of a single-byte code
// page. Never a control character.
char32_t GlyphOf(unsigned char byte, CodePage page);

// Decodes bytes of the code page into printable glyphs, one per character:
// one per byte in a single-byte page, one per UTF-8 sequence in UTF-8 (a
// malformed sequence shows U+FFFD per byte). Control characters are mapped
// to their code page 437 pictures.
std::u32string DecodeToGlyphs(std::string_view bytes, CodePage page);

// The same as UTF-8 text, ready for the screen.
std::string DecodeToUtf8(std::string_view bytes, CodePage page);

// Encodes one typed character into the code page; nothing when the page
// cannot hold it.
std::optional<std::string> EncodeGlyph(char32_t glyph, CodePage page);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t code_point);

// A code point made safe for one screen cell: control characters become
// their code page 437 pictures; characters that would not take exactly one
// cell (combining marks, format and direction controls, wide East Asian
// characters) become U+FFFD.
char32_t PrintableGlyph(char32_t code_point);

// The program's own UTF-8 texts as printable glyphs (malformed bytes: U+FFFD).
std::u32string Utf8ToGlyphs(std::string_view utf8);

// The upper-case form of a glyph (Latin, Greek and Cyrillic letters); other
// glyphs are returned unchanged.
char32_t UpperGlyph(char32_t glyph);

// Text bytes of the code page with their letters in upper case; letters
// whose upper case the page cannot hold stay as they are. Same length in a
// single-byte page.
std::string UpperBytes(std::string_view bytes, CodePage page);

}  // namespace quillon
