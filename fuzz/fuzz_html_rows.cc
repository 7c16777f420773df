// Fuzz target: the HTML page's data rows made from any record bytes, for a
// layout of fields taken from the input, in a code page taken from it. The
// row must hold no markup but its own cell tags (no "<", ">", control byte
// or stray "&" of table text), be UTF-8, and match, cell for cell, what the
// general cells make of the values the fields decode to.
//
// Input: byte 0 the code page and date format, byte 1 the field count
// (1..8), then 3 bytes per field (type and nullable, length, decimals),
// then the record bytes (deletion mark first, two bytes of null flags
// last), cut or padded to the record's length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "output/html_page.h"
#include "output/html_record_rows.h"
#include "platform/engine/dbf_field_codec.h"

using namespace quillon;

namespace {

using quillon::fuzzing::Check;
using quillon::fuzzing::WholeUtf8;
constexpr char kTarget[] = "html rows";

// The text between the row's own tags: no markup, no control byte, and
// "&" only as the start of the entities the page writes.
void CheckCellText(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    Check(kTarget, byte != '<' && byte != '>', "markup in a cell", std::string(text));
    Check(kTarget, byte >= 0x20 && byte != 0x7F, "a control byte in a cell", std::string(text));
    if (byte != '&') continue;
    const std::string_view rest = text.substr(i);
    Check(kTarget,
          rest.starts_with("&amp;") || rest.starts_with("&lt;") || rest.starts_with("&gt;") ||
              rest == kHtmlEmptyCell,
          "a stray & in a cell", std::string(text));
  }
}

void CheckRow(std::string_view row) {
  Check(kTarget, WholeUtf8(row), "the row is no UTF-8", std::string(row));
  Check(kTarget, row.starts_with(kHtmlRowStart) && row.ends_with(kHtmlDataRowEnd), "the row is not one row",
        std::string(row));
  std::string_view cells =
      row.substr(kHtmlRowStart.size(), row.size() - kHtmlRowStart.size() - kHtmlDataRowEnd.size());
  while (!cells.empty()) {
    size_t tag_end = 0;
    for (std::string_view tag : {kHtmlLeftCell, kHtmlRightCell, kHtmlCentredCell})
      if (cells.starts_with(tag)) tag_end = tag.size();
    Check(kTarget, tag_end != 0, "a cell does not start with a cell tag", std::string(cells));
    cells.remove_prefix(tag_end);
    const size_t next = cells.find("<TD");
    CheckCellText(cells.substr(0, next));
    cells.remove_prefix(next == std::string_view::npos ? cells.size() : next);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const int kPages[] = {437, 850, 1252, 866, CodePage::kUtf8, 1250, CodePage::kLatin1, 852};
  static const char* const kDateFormats[] = {"MM/DD/YY", "DD.MM.YYYY", "YYYY-MM-DD", "DD/MM/YY"};
  const CodePage page{kPages[data[0] % 8]};
  const size_t field_count = 1 + data[1] % 8;
  if (size < 2 + 3 * field_count) return 0;
  // The dBase III letters, then Visual FoxPro's and dBase 7's; the high
  // bit of the type byte makes the field nullable (Visual FoxPro's flags,
  // two bytes after the fields, a V field's length bit before its null bit).
  static const char kTypes[] = {'C', 'N', 'D', 'L', 'M', 'F', 'C', 'N',
                                'I', 'B', 'Y', 'T', 'V', 'G', '@', 'O'};
  std::vector<FieldInfo> fields;
  int offset = 1;
  for (size_t i = 0; i < field_count; ++i) {
    const uint8_t* layout = data + 2 + 3 * i;  // type, length, decimals
    FieldInfo field;
    field.name = "F" + std::to_string(i);
    const char letter = kTypes[layout[0] % 16];
    const bool dbase7 = letter == '@' || letter == 'O';
    field.type = FieldTypeOfLetter(letter, dbase7 ? TableVersion::kDbase7 : TableVersion::kVisualFoxPro);
    if (field.type == FieldType::kUnknown) field.unknown_letter = letter;
    field.sortable_binary = dbase7;
    field.length = 1 + layout[1] % 40;
    field.decimals = layout[2] % 16;
    field.offset = offset;
    offset += field.length;
    fields.push_back(field);
  }
  constexpr int kFlagBytes = 2;
  int bit = 0;
  const auto place = [&](int& byte, uint8_t& mask) {
    byte = offset + bit / 8;
    mask = static_cast<uint8_t>(1u << (bit % 8));
    ++bit;
  };
  for (size_t i = 0; i < field_count; ++i) {
    FieldInfo& field = fields[i];
    if (field.type == FieldType::kVarChar) place(field.varlength_byte, field.varlength_mask);
    if ((data[2 + 3 * i] & 0x80) != 0) place(field.null_byte, field.null_mask);
  }
  const size_t record_at = 2 + 3 * field_count;
  std::string record(reinterpret_cast<const char*>(data) + record_at, size - record_at);
  record.resize(static_cast<size_t>(offset + kFlagBytes), ' ');

  const HtmlTextEncoder encoder(page);
  PictureContext context;
  context.date_format = kDateFormats[(data[0] >> 3) % 4];
  context.code_page = page;
  const HtmlCellFormat format{encoder, context};
  const HtmlRecordRows rows(fields, format);
  std::string row(rows.max_row_bytes() + HtmlTextEncoder::kPutSlack, '\0');
  row.resize(static_cast<size_t>(rows.PutRow(row.data(), record) - row.data()));
  CheckRow(row);

  std::string general(kHtmlRowStart);
  for (const FieldInfo& field : fields) {
    const Value value =
        field.type == FieldType::kMemo ? Value::Character("<Memo>") : DecodeRecordField(field, record);
    AppendHtmlCell(general, value, nullptr, format);
  }
  general += kHtmlDataRowEnd;
  Check(kTarget, row == general, "the row differs from the general cells", row + " | " + general);
  return 0;
}
