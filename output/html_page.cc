/*
 * Writes the pieces of an HTML page of a table, each appended to the caller's string.
 * AppendHtmlPageStart opens HTML, BODY, CENTER and TABLE, and AppendHtmlPageEnd closes them.
 * Between them come a caption, heading cells, a TBODY and one cell per value. Text goes out as
 * UTF-8 with &, < and > as entities. HtmlTextEncoder turns table bytes into that text: for a
 * single-byte code page it uses a 256-entry table built once, and for UTF-8 it decodes glyph by
 * glyph.
 */
#include "output/html_page.h"

namespace quillon {
namespace {

// Only &, < and > become entities. Every other glyph is written as UTF-8.
void AppendGlyph(std::string& out, char32_t glyph) {
  switch (glyph) {
    case U'&':
      out += "&amp;";
      return;
    case U'<':
      out += "&lt;";
      return;
    case U'>':
      out += "&gt;";
      return;
    default:
      AppendUtf8(out, glyph);
  }
}

void AppendLine(std::string& out, std::string_view line) {
  out += line;
  out += kHtmlLineEnd;
}

// Text of a cell that stands as it is (digits, a date, a picture's output):
// ASCII or table text alike go through the encoder.
void AppendCellText(std::string& out, std::string_view bytes, const HtmlTextEncoder& encoder) {
  // A text that is empty or all blanks becomes kHtmlEmptyCell instead of nothing.
  if (IsBlankText(bytes)) {
    out += kHtmlEmptyCell;
  } else {
    encoder.Append(out, bytes);
  }
}

}  // namespace

HtmlTextEncoder::HtmlTextEncoder(CodePage page) : page_(page) {
  // A UTF-8 page needs no table, because Append decodes it directly.
  if (page_.is_utf8()) return;
  // Each byte's escaped UTF-8 text is stored with its size. For example, '<' stores the 4 bytes
  // "&lt;".
  for (int byte = 0; byte < 256; ++byte) {
    std::string text;
    AppendGlyph(text, GlyphOf(static_cast<unsigned char>(byte), page_));
    ByteText& entry = byte_text_[byte];
    std::memcpy(entry.bytes, text.data(), text.size());
    entry.size = static_cast<uint8_t>(text.size());
  }
}

void HtmlTextEncoder::Append(std::string& out, std::string_view bytes) const {
  if (page_.is_utf8()) {
    for (char32_t glyph : DecodeToGlyphs(bytes, page_)) AppendGlyph(out, glyph);
    return;
  }
  // The string is grown for the worst case of kMaxByteText per byte plus slack. Put writes and
  // returns its end, and the second resize trims the string to what was actually written.
  const size_t used = out.size();
  out.resize(used + bytes.size() * kMaxByteText + kPutSlack);
  out.resize(static_cast<size_t>(Put(out.data() + used, bytes) - out.data()));
}

// True when encoding changes nothing, as for plain ASCII without &, < or >.
bool HtmlTextEncoder::KeepsAsIs(std::string_view bytes) const {
  std::string text;
  Append(text, bytes);
  return text == bytes;
}

void AppendHtmlUtf8(std::string& out, std::string_view utf8) {
  for (char32_t glyph : Utf8ToGlyphs(utf8)) AppendGlyph(out, glyph);
}

void AppendHtmlPageStart(std::string& out, const HtmlPageColours& colours, int column_count) {
  AppendLine(out, "<HTML>");
  AppendLine(out, "<head>");
  AppendLine(out, "  <meta charset=\"utf-8\">");
  AppendLine(out, "  <title></title>");
  AppendLine(out, "  <meta name=\"Author\" CONTENT=\"Quillon 0.99 Beta\">");
  AppendLine(out, "  <meta name=\"GENERATOR\" CONTENT=\"Quillon - dBase III table viewer and editor\">");
  AppendLine(out, "<!-- TB2Html page writer of Quillon -->");
  AppendLine(out, "</head>");

  // The colour texts are inserted as given, without escaping.
  out += "<BODY BGCOLOR=\"";
  out += colours.page;
  out += "\" TEXT=\"";
  out += colours.text;
  out += '"';
  // The background attribute appears only when the image text is not blank.
  if (!IsBlankText(colours.background_image)) {
    out += " background=\"";
    out += colours.background_image;
    out += '"';
  }
  AppendLine(out, ">");

  AppendLine(out, "<CENTER>");
  out += "<TABLE BGCOLOR=\"";
  out += colours.table;
  out += "\"BORDER=4 FRAME=ALL CellPadding=4 CellSpacing=2 COLS=";
  out += std::to_string(column_count);
  AppendLine(out, ">");
}

void AppendHtmlCaption(std::string& out, std::string_view title_utf8) {
  // A blank title writes no caption element at all.
  if (IsBlankText(title_utf8)) return;
  out += "<CAPTION ALIGN=TOP><B>";
  AppendHtmlUtf8(out, title_utf8);
  AppendLine(out, "</B></CAPTION>");
}

void AppendHtmlHeadingCell(std::string& out, std::string_view heading_utf8) {
  out += "<TH COLSPAN=1 VALIGN=BOTTOM>";
  // Each semicolon becomes a line break, so "Last;Name" gives "Last<BR>Name". The cell is not
  // closed here.
  for (;;) {
    size_t semicolon = heading_utf8.find(';');
    AppendHtmlUtf8(out, heading_utf8.substr(0, semicolon));
    if (semicolon == std::string_view::npos) return;
    out += "<BR>";
    heading_utf8.remove_prefix(semicolon + 1);
  }
}

void AppendHtmlBodyStart(std::string& out) { AppendLine(out, "<TBODY>"); }

void AppendHtmlCell(std::string& out, const Value& value, const Picture* picture,
                    const HtmlCellFormat& format) {
  switch (value.type) {
    case ValueType::kCharacter:
      out += kHtmlLeftCell;
      AppendCellText(out, value.text, format.text);
      return;
    case ValueType::kNumeric:
      out += kHtmlRightCell;
      // With a picture the number is formatted through it; without one, ShownNumberText gives its
      // text.
      AppendCellText(out, picture ? FormatValue(value, *picture, format.context) : ShownNumberText(value),
                     format.text);
      return;
    case ValueType::kLogical:
      out += kHtmlCentredCell;
      out += value.logical ? "Yes" : "No";
      return;
    case ValueType::kDate:
      out += kHtmlCentredCell;
      // An empty date gives the empty-cell marker instead of a formatted date.
      if (value.date.empty()) {
        out += kHtmlEmptyCell;
      } else {
        out += value.date.Format(format.context.date_format);
      }
      return;
    case ValueType::kMemo:
      // A memo with stored text shows that text. An empty one falls through and shows "error", as
      // any other type does.
      if (!value.stored_text.empty()) {
        out += kHtmlCentredCell;
        AppendCellText(out, value.stored_text, format.text);
        return;
      }
      [[fallthrough]];
    default:
      out += kHtmlCentredCell;
      out += "error";
      return;
  }
}

void AppendHtmlPageEnd(std::string& out) {
  AppendLine(out, "</TABLE>");
  AppendLine(out, "</CENTER>");
  AppendLine(out, "</BODY>");
  AppendLine(out, "</HTML>");
}

}  // namespace quillon
