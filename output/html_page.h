// The text of an HTML table page, piece by piece: the head and the opening
// tags, the caption, the heading row, one cell at a time, and the closing
// tags. Pure: every function appends to a string the caller writes out, so
// that a page of any length is produced row by row.
//
// The page is UTF-8. Table text is turned into the glyphs the screen draws
// for it (control bytes as their code page 437 pictures), and "&", "<" and
// ">" of table text, headings and the caption become entities, so that no
// byte of a table reaches the page as a control character or as markup.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/blank_text.h"
#include "platform/base/code_page.h"
#include "platform/base/picture.h"
#include "platform/base/value.h"

namespace quillon {

// Every line of the page ends so, whatever the system.
inline constexpr std::string_view kHtmlLineEnd = "\r\n";

// The colours of a page; the background image is written only when not blank.
struct HtmlPageColours {
  std::string_view page = "#ffffff";
  std::string_view text = "#000000";
  std::string_view table = "#eaf0f2";
  std::string_view background_image = "";
};

// The colours every page of the program gets.
inline constexpr HtmlPageColours kHtmlPageColours{};

// Table text (bytes in one code page) as page text: each byte or character
// as its screen glyph, in UTF-8, with "&", "<" and ">" as entities. For a
// single-byte code page the 256 encodings are made once here.
class HtmlTextEncoder {
 public:
  // The most bytes one byte of a single-byte page becomes ("&amp;"; a
  // glyph takes four at most).
  static constexpr size_t kMaxByteText = 5;
  static constexpr size_t kPutSlack = 1;

  explicit HtmlTextEncoder(CodePage page);
  void Append(std::string& out, std::string_view bytes) const;

  // For writers that build their bytes in place, single-byte pages only:
  // writes the text of each byte at `out`, which has room for
  // kMaxByteText per byte and kPutSlack more; gives the end. Inline: a page calls it per cell.
  bool single_byte() const { return !page_.is_utf8(); }
  char* Put(char* out, std::string_view bytes) const {
    for (char byte : bytes) {
      const ByteText& text = byte_text_[static_cast<unsigned char>(byte)];
      // A fixed-size copy is cheaper than one of the text's own length.
      std::memcpy(out, text.bytes, sizeof text.bytes);
      out += text.size;
    }
    return out;
  }
  // True when every byte of `bytes` stands for itself on the page.
  bool KeepsAsIs(std::string_view bytes) const;

 private:
  struct ByteText {
    char bytes[kMaxByteText + kPutSlack];  // copied whole
    uint8_t size;
  };
  CodePage page_;
  std::array<ByteText, 256> byte_text_{};  // single-byte pages only
};

// The program's own UTF-8 text (a heading, the caption) as page text:
// printable glyphs, "&", "<" and ">" as entities.
void AppendHtmlUtf8(std::string& out, std::string_view utf8);

// Everything from "<HTML>" to the table tag, each line with its line end.
void AppendHtmlPageStart(std::string& out, const HtmlPageColours& colours, int column_count);
// The caption line; nothing for a blank title.
void AppendHtmlCaption(std::string& out, std::string_view title_utf8);
// Both kinds of row start so; the heading row ends with the line end
// alone, a data row with "</TR>" and the line end. Cells get no end tags.
inline constexpr std::string_view kHtmlRowStart = "<TR>";
inline constexpr std::string_view kHtmlHeadingRowEnd = "\r\n";
inline constexpr std::string_view kHtmlDataRowEnd = "</TR>\r\n";
// A heading cell: every ";" of the heading becomes "<BR>".
void AppendHtmlHeadingCell(std::string& out, std::string_view heading_utf8);
// After the heading row: "<TBODY>", which is never closed.
void AppendHtmlBodyStart(std::string& out);

// How the cells of a page turn values into text.
struct HtmlCellFormat {
  const HtmlTextEncoder& text;
  PictureContext context;  // the date format and code page in force
};

// The opening tags of data cells by alignment, and the text of a blank
// cell: "&nbsp" without a semicolon, as older pages spell it (browsers
// read it).
inline constexpr std::string_view kHtmlLeftCell = "<TD Align=Left>";
inline constexpr std::string_view kHtmlRightCell = "<TD Align=Right>";
inline constexpr std::string_view kHtmlCentredCell = "<TD ALIGN=CENTER>";
inline constexpr std::string_view kHtmlEmptyCell = "&nbsp";

// One data cell: the opening tag chosen by the value's type and the cell
// text. `picture` (nothing: none) formats numbers only. A memo that could
// not be read is marked with kUnreadableMemoText.
void AppendHtmlCell(std::string& out, const Value& value, const Picture* picture,
                    const HtmlCellFormat& format);

// "</TABLE>", "</CENTER>", "</BODY>", "</HTML>", each with its line end.
void AppendHtmlPageEnd(std::string& out);

}  // namespace quillon
