#include "output/html_table.h"

#include <chrono>
#include <optional>
#include <vector>

#include "output/html_page.h"
#include "platform/engine/staged_file.h"

namespace quillon {
namespace {

constexpr int kCounterRow = 0;
constexpr int kCounterCol = 40;
constexpr std::string_view kCounterColour = "GR+/bg";
constexpr std::string_view kCounterWipeColour = "n/bg";
constexpr int kCounterWidth = 26;
// The counter is drawn for every row but shown on the terminal at most this
// often: a terminal update per row would cost more than the row itself.
constexpr std::chrono::milliseconds kCounterShowInterval{100};

// The record counter of the top row, drawn for every row and shown now
// and then.
class RowCounter {
 public:
  RowCounter(Console& console, Env* env, uint64_t total)
      : console_(console),
        env_(env),
        colour_(console.StandardOf(kCounterColour)),
        total_(Glyphs("/", total)) {
    console_.DispBegin();
  }
  ~RowCounter() {
    console_.Write(kCounterRow, kCounterCol, std::string(kCounterWidth, ' '), kCounterWipeColour);
    console_.DispEnd();
  }

  void Count(uint64_t row) {
    text_ = Glyphs("", row);
    text_ += total_;
    console_.Put(kCounterRow, kCounterCol, text_, colour_);
    auto now = env_->Now();
    if (row == 1 || now - shown_at_ >= kCounterShowInterval) {
      console_.Flush();
      shown_at_ = now;
    }
  }

 private:
  // Digits are their own glyphs: the counter skips the decoding of a write.
  static std::u32string Glyphs(std::string_view before, uint64_t number) {
    std::u32string glyphs(before.begin(), before.end());
    for (char digit : std::to_string(number)) glyphs += static_cast<char32_t>(digit);
    return glyphs;
  }

  Console& console_;
  Env* env_;
  const Colour colour_;
  const std::u32string total_;
  std::u32string text_;
  std::chrono::steady_clock::time_point shown_at_{};
};

// Each column's picture, parsed once; nothing where it is blank.
std::vector<std::optional<Picture>> ColumnPictures(const TBrowse& browser) {
  std::vector<std::optional<Picture>> pictures;
  for (int i = 1; i <= browser.colCount(); ++i) {
    const std::string& text = browser.getColumn(i)->picture;
    pictures.push_back(IsBlankText(text) ? std::nullopt : std::optional<Picture>(ParsePicture(text)));
  }
  return pictures;
}

// Writes a data row for every row from the first on; false as soon as a
// write fails.
bool WriteRows(Console& console, TBrowse& browser, StagedFile& page, uint64_t record_total, Env* env) {
  const HtmlTextEncoder encoder(console.text_code_page());
  PictureContext context;
  context.date_format = console.settings().date_format;
  context.code_page = console.text_code_page();
  const HtmlCellFormat format{encoder, context};
  const std::vector<std::optional<Picture>> pictures = ColumnPictures(browser);

  RowCounter counter(console, env, record_total);
  std::string row;
  browser.goTopBlock();
  for (uint64_t count = 1;; ++count) {
    counter.Count(count);
    row.assign(kHtmlRowStart);
    for (int i = 1; i <= browser.colCount(); ++i) {
      const auto& picture = pictures[i - 1];
      AppendHtmlCell(row, browser.getColumn(i)->block(std::nullopt), picture ? &*picture : nullptr, format);
    }
    row += kHtmlDataRowEnd;
    if (!page.Append(row).ok()) return false;
    if (browser.skipBlock(1) != 1) return true;
  }
}

}  // namespace

bool TB2Html(Console& console, TBrowse* browser, const std::string& file_name, const std::string& title,
             uint64_t record_total, Env* env) {
  if (browser == nullptr) return false;
  const std::string name = IsBlankText(file_name) ? std::string(kDefaultHtmlFileName) : file_name;
  Result<std::unique_ptr<StagedFile>> created = StagedFile::Create(env, name);
  if (!created.ok()) return false;
  StagedFile& page = **created;

  std::string text;
  AppendHtmlPageStart(text, kHtmlPageColours, browser->colCount());
  AppendHtmlCaption(text, title);
  text += kHtmlRowStart;
  for (int i = 1; i <= browser->colCount(); ++i) AppendHtmlHeadingCell(text, browser->getColumn(i)->heading);
  text += kHtmlHeadingRowEnd;
  AppendHtmlBodyStart(text);
  bool written = page.Append(text).ok() && WriteRows(console, *browser, page, record_total, env);
  // The source is left on its first row, not where the user was.
  browser->goTopBlock();
  if (!written) return false;

  text.clear();
  AppendHtmlPageEnd(text);
  if (!page.Append(text).ok()) return false;
  // Not forced to disk, like the other files the program writes whole: the
  // rename alone keeps a failure from showing half a page.
  return page.Complete(false).ok() && page.Commit(false).ok();
}

}  // namespace quillon
