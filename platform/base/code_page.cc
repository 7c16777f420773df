#include "platform/base/code_page.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace quillon {
namespace {

#include "platform/base/code_page_tables.inc"

// The code page 437 pictures of the control bytes 0x00-0x1F. NUL shows as a
// blank: damaged or padded fields are full of them.
constexpr char16_t kControlPictures[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char16_t kDeletePicture = 0x2302;  // the house of byte 0x7F
constexpr char32_t kReplacement = 0xFFFD;

// The parts of ISO 8859 known, by the number a .cpg file may also use.
struct IsoPart {
  const char* suffix;
  int number;
};
constexpr IsoPart kIsoParts[] = {{"1", CodePage::kLatin1}, {"2", 28592}, {"5", 28595}, {"15", 28605}};

const PageTable* FindTable(int number) {
  for (const PageTable& table : kPageTables) {
    if (table.number == number) return &table;
  }
  return nullptr;
}

// The glyph of a byte 0x80-0xFF in code page 437: what a byte shows when its
// own page leaves it undefined.
char32_t Cp437High(unsigned char byte) { return kHigh437[(byte - 0x80) & 0x7F]; }

struct CodePointRange {
  char32_t first, last;
};

// Sorted and disjoint; from the Unicode character database.
constexpr CodePointRange kNotOneCell[] = {
#include "platform/base/cell_width_ranges.inc"
};

// Characters that would not take exactly one terminal cell (marks that
// combine with the character before, wide East Asian characters and emoji,
// format and direction controls, code points not yet assigned), or that
// steer the terminal's rendering, must never reach a cell: a grid of
// one-cell glyphs keeps every column where its heading is.
bool TakesOneCell(char32_t c) {
  if (c < 0x20 || c == 0x7F) return false;
  if (c < 0x80) return true;
  if (c > 0x10FFFF) return false;
  const CodePointRange* after =
      std::upper_bound(std::begin(kNotOneCell), std::end(kNotOneCell), c,
                       [](char32_t cp, const CodePointRange& r) { return cp < r.first; });
  return after == std::begin(kNotOneCell) || c > std::prev(after)->last;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

std::optional<int> ParseNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 6) return std::nullopt;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Decodes one UTF-8 sequence at text[pos]; advances pos. Nothing for a
// malformed sequence (pos then moves by one byte).
std::optional<char32_t> NextUtf8(std::string_view text, size_t& pos) {
  unsigned char lead = static_cast<unsigned char>(text[pos]);
  int length = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07;
  } else {
    ++pos;
    return std::nullopt;
  }
  if (pos + length > text.size()) {
    ++pos;
    return std::nullopt;
  }
  for (int i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return std::nullopt;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return std::nullopt;
  }
  pos += length;
  return cp;
}

const PageTable& TableOf(CodePage page) {
  const PageTable* table = FindTable(page.number);
  return table != nullptr ? *table : *FindTable(437);
}

// The character a byte 0x80-0xFF stands for in its own page; 0 where the
// page leaves the byte undefined.
char32_t DefinedHighGlyph(unsigned char byte, CodePage page) {
  return TableOf(page).high[(byte - 0x80) & 0x7F];
}

// The glyph of a byte 0x80-0xFF: an undefined one shows as in code page 437.
char32_t HighGlyph(unsigned char byte, CodePage page) {
  if (page.is_utf8()) return kReplacement;
  char32_t glyph = DefinedHighGlyph(byte, page);
  return glyph != 0 ? glyph : Cp437High(byte);
}

}  // namespace

bool IsKnownCodePage(int number) { return number == CodePage::kUtf8 || FindTable(number) != nullptr; }

std::vector<int> KnownCodePages() {
  std::vector<int> numbers;
  for (const PageTable& table : kPageTables) numbers.push_back(table.number);
  numbers.push_back(CodePage::kUtf8);
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

std::optional<CodePage> CodePageFromCpgText(std::string_view text) {
  // Notepad and some writers put a byte order mark first.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  std::string name = Upper(Trim(text));
  if (name.empty()) return std::nullopt;
  if (name == "UTF-8" || name == "UTF8" || name == "65001") return CodePage{CodePage::kUtf8};
  if (name == "LATIN1" || name == "LATIN-1") return CodePage{CodePage::kLatin1};
  for (const IsoPart& iso : kIsoParts) {
    for (const char* prefix : {"ISO-8859-", "ISO8859-", "ISO_8859-", "8859-", "8859"}) {
      if (name == std::string(prefix) + iso.suffix) return CodePage{iso.number};
    }
  }
  if (name.rfind("LDID/", 0) == 0) {
    std::optional<int> ldid = ParseNumber(std::string_view(name).substr(5));
    if (!ldid || *ldid > 255) return std::nullopt;
    return CodePageFromLanguageDriver(static_cast<unsigned char>(*ldid));
  }
  // A page number after the name of its family: "CP1251", "windows-1250",
  // "IBM866", and the "ANSI 1252" and "OEM 866" that ArcGIS writes.
  std::string_view digits = name;
  for (const char* prefix : {"CP", "WINDOWS", "WIN", "IBM", "OEM", "DOS", "ANSI"}) {
    std::string_view p(prefix);
    if (digits.substr(0, p.size()) == p) {
      digits = Trim(digits.substr(p.size()));
      if (!digits.empty() && (digits.front() == '-' || digits.front() == '_')) digits.remove_prefix(1);
      break;
    }
  }
  std::optional<int> number = ParseNumber(Trim(digits));
  if (!number) return std::nullopt;
  // The shapefile convention writes ISO pages by their plain number.
  if (*number == 88591) return CodePage{CodePage::kLatin1};
  if (!IsKnownCodePage(*number)) return std::nullopt;
  return CodePage{*number};
}

std::string CodePageName(CodePage page) {
  if (page.is_utf8()) return "UTF-8";
  for (const IsoPart& iso : kIsoParts) {
    if (iso.number == page.number) return std::string("ISO-8859-") + iso.suffix;
  }
  return std::to_string(page.number);
}

std::optional<CodePage> CodePageFromLanguageDriver(unsigned char ldid) {
  int number = 0;
  switch (ldid) {
    case 0x01:
    case 0x09:
    case 0x0B:
    case 0x0D:
    case 0x0F:
    case 0x11:
    case 0x15:
    case 0x18:
    case 0x19:
    case 0x1B:
      number = 437;
      break;
    case 0x02:
    case 0x0A:
    case 0x0E:
    case 0x10:
    case 0x12:
    case 0x14:
    case 0x16:
    case 0x1A:
    case 0x1D:
    case 0x25:
    case 0x37:
      number = 850;
      break;
    case 0x03:
    case 0x58:
    case 0x59:
      number = 1252;
      break;
    case 0x04:
      number = 10000;
      break;
    case 0x08:
    case 0x17:
    case 0x66:
      number = 865;
      break;
    case 0x1C:
      number = 863;
      break;
    case 0x1F:
    case 0x22:
    case 0x23:
    case 0x40:
    case 0x64:
      number = 852;
      break;
    case 0x24:
      number = 860;
      break;
    case 0x26:
    case 0x65:
      number = 866;
      break;
    // "The writer's current ANSI page": read as Windows Western, the most
    // common writer of this mark.
    case 0x57:
      number = 1252;
      break;
    case 0x67:
      number = 861;
      break;
    case 0x6A:
      number = 737;
      break;
    case 0x6B:
      number = 857;
      break;
    case 0x50:
    case 0x7C:
      number = 874;
      break;
    case 0x7D:
      number = 1255;
      break;
    case 0x7E:
      number = 1256;
      break;
    case 0x96:
      number = 10007;
      break;
    case 0x97:
      number = 10029;
      break;
    case 0x98:
      number = 10006;
      break;
    case 0xC8:
      number = 1250;
      break;
    case 0xC9:
      number = 1251;
      break;
    case 0xCA:
      number = 1254;
      break;
    case 0xCB:
      number = 1253;
      break;
    default:
      return std::nullopt;  // 0 (no mark), multi-byte and unknown pages
  }
  return CodePage{number};
}

char32_t GlyphOf(unsigned char byte, CodePage page) {
  if (byte < 0x20) return kControlPictures[byte];
  if (byte == 0x7F) return kDeletePicture;
  if (byte < 0x80) return byte;
  return HighGlyph(byte, page);
}

char32_t PrintableGlyph(char32_t code_point) {
  if (code_point < 0x20) return kControlPictures[code_point];
  if (code_point == 0x7F) return kDeletePicture;
  return TakesOneCell(code_point) ? code_point : kReplacement;
}

std::u32string DecodeToGlyphs(std::string_view bytes, CodePage page) {
  std::u32string glyphs;
  glyphs.reserve(bytes.size());
  if (!page.is_utf8()) {
    // A page's own combining marks (Thai, Hebrew points) would not take a cell.
    for (char byte : bytes) glyphs.push_back(PrintableGlyph(GlyphOf(static_cast<unsigned char>(byte), page)));
    return glyphs;
  }
  size_t pos = 0;
  while (pos < bytes.size()) {
    std::optional<char32_t> cp = NextUtf8(bytes, pos);
    glyphs.push_back(cp ? PrintableGlyph(*cp) : kReplacement);
  }
  return glyphs;
}

std::u32string Utf8ToGlyphs(std::string_view utf8) { return DecodeToGlyphs(utf8, CodePage{CodePage::kUtf8}); }

std::string DecodeToUtf8(std::string_view bytes, CodePage page) {
  std::string out;
  out.reserve(bytes.size());
  for (char32_t glyph : DecodeToGlyphs(bytes, page)) AppendUtf8(out, glyph);
  return out;
}

std::optional<std::string> EncodeGlyph(char32_t glyph, CodePage page) {
  // Typing never produces control bytes in a table.
  if (glyph < 0x20 || glyph == 0x7F || glyph == kReplacement) return std::nullopt;
  if (glyph < 0x80) return std::string(1, static_cast<char>(glyph));
  if (page.is_utf8()) {
    if (!TakesOneCell(glyph)) return std::nullopt;
    std::string out;
    AppendUtf8(out, glyph);
    return out;
  }
  // Only a byte the page itself defines: the code page 437 look of an
  // undefined byte is for showing it, and other programs would not read
  // that byte as the character typed.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    if (DefinedHighGlyph(static_cast<unsigned char>(byte), page) == glyph)
      return std::string(1, static_cast<char>(byte));
  }
  return std::nullopt;
}

char32_t UpperGlyph(char32_t glyph) {
  if (glyph >= 'a' && glyph <= 'z') return glyph - 0x20;
  if (glyph < 0x80) return glyph;
  if ((glyph >= 0xE0 && glyph <= 0xFE && glyph != 0xF7)) return glyph - 0x20;
  if (glyph == 0xFF) return 0x178;
  if ((glyph >= 0x100 && glyph <= 0x137) || (glyph >= 0x14A && glyph <= 0x177))
    return (glyph & 1) ? glyph - 1 : glyph;
  if ((glyph >= 0x139 && glyph <= 0x148) || (glyph >= 0x179 && glyph <= 0x17E))
    return (glyph & 1) ? glyph : glyph - 1;
  if (glyph >= 0x3B1 && glyph <= 0x3C9 && glyph != 0x3C2) return glyph - 0x20;
  if (glyph >= 0x3AC && glyph <= 0x3AF) {
    static constexpr char32_t kTonos[4] = {0x386, 0x388, 0x389, 0x38A};
    return kTonos[glyph - 0x3AC];
  }
  if (glyph >= 0x430 && glyph <= 0x44F) return glyph - 0x20;
  if (glyph >= 0x450 && glyph <= 0x45F) return glyph - 0x50;
  if (glyph >= 0x490 && glyph <= 0x4BF) return (glyph & 1) ? glyph - 1 : glyph;
  return glyph;
}

std::string UpperBytes(std::string_view bytes, CodePage page) {
  if (page.is_utf8()) {
    std::string out;
    out.reserve(bytes.size());
    size_t pos = 0;
    while (pos < bytes.size()) {
      size_t start = pos;
      std::optional<char32_t> cp = NextUtf8(bytes, pos);
      if (cp) {
        AppendUtf8(out, UpperGlyph(*cp));
      } else {
        out.append(bytes.substr(start, pos - start));
      }
    }
    return out;
  }
  std::string out(bytes);
  for (char& byte : out) {
    unsigned char b = static_cast<unsigned char>(byte);
    if (b >= 'a' && b <= 'z') {
      byte = static_cast<char>(b - 0x20);
    } else if (b >= 0x80) {
      char32_t glyph = HighGlyph(b, page);
      char32_t upper = UpperGlyph(glyph);
      if (upper == glyph) continue;
      std::optional<std::string> encoded = EncodeGlyph(upper, page);
      if (encoded && encoded->size() == 1) byte = (*encoded)[0];
    }
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t code_point) {
  if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) code_point = kReplacement;
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

}  // namespace quillon
