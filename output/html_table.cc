#include "output/html_table.h"

#include <chrono>
#include <optional>
#include <vector>

#include "output/html_page.h"
#include "output/html_record_rows.h"
#include "platform/engine/ordered_record_writer.h"
#include "platform/engine/record_pass.h"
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

// What the page's writing ends with when the progress report asks to stop.
Status StoppedPage() { return Status::IOError("interrupted"); }

// The record counter of the top row, drawn for every row and shown now
// and then.
class RowCounter {
 public:
  RowCounter(Console& console, Env* env, uint64_t total, const HtmlProgress* progress)
      : console_(console),
        env_(env),
        progress_(progress),
        colour_(console.StandardOf(kCounterColour)),
        total_(Glyphs("/", total)) {
    console_.DispBegin();
  }
  ~RowCounter() {
    console_.Write(kCounterRow, kCounterCol, std::string(kCounterWidth, ' '), kCounterWipeColour);
    console_.DispEnd();
  }

  // Draws the count of the row about to be written, and shows it when due.
  // False when the caller's progress report asks to stop.
  bool Count(uint64_t row) {
    Draw(row);
    auto now = env_->Now();
    if (row == 1 || now - shown_at_ >= kCounterShowInterval) return Show(row, now);
    return true;
  }

  // The same for rows written a block at a time, `rows` of them so far:
  // the count is drawn when it is shown.
  bool CountBlock(uint64_t rows) {
    auto now = env_->Now();
    if (now - shown_at_ < kCounterShowInterval) return true;
    Draw(rows);
    return Show(rows + 1, now);
  }

  // The same for a writer whose rows cost less than drawing the count: it
  // is drawn only when it is shown, and the clock read every so many rows.
  bool CountQuickly(uint64_t row) {
    if (row != 1 && ++since_clock_ < kRowsPerClockCheck) return true;
    since_clock_ = 0;
    auto now = env_->Now();
    if (row != 1 && now - shown_at_ < kCounterShowInterval) return true;
    Draw(row);
    return Show(row, now);
  }

 private:
  static constexpr uint32_t kRowsPerClockCheck = 256;

  void Draw(uint64_t row) {
    text_ = Glyphs("", row);
    text_ += total_;
    console_.Put(kCounterRow, kCounterCol, text_, colour_);
  }
  bool Show(uint64_t row, std::chrono::steady_clock::time_point now) {
    console_.Flush();
    shown_at_ = now;
    return progress_ == nullptr || (*progress_)(row - 1);
  }

  // Digits are their own glyphs: the counter skips the decoding of a write.
  static std::u32string Glyphs(std::string_view before, uint64_t number) {
    std::u32string glyphs(before.begin(), before.end());
    for (char digit : std::to_string(number)) glyphs += static_cast<char32_t>(digit);
    return glyphs;
  }

  Console& console_;
  Env* env_;
  const HtmlProgress* progress_;
  const Colour colour_;
  const std::u32string total_;
  std::u32string text_;
  std::chrono::steady_clock::time_point shown_at_{};
  uint32_t since_clock_ = 0;
};

// Each column's picture, parsed once; nothing where it is blank.
std::vector<std::optional<Picture>> ColumnPictures(const Browser& browser) {
  std::vector<std::optional<Picture>> pictures;
  for (int i = 1; i <= browser.ColumnCount(); ++i) {
    const std::string& text = browser.GetColumn(i)->picture;
    pictures.push_back(IsBlankText(text) ? std::nullopt : std::optional<Picture>(ParsePicture(text)));
  }
  return pictures;
}

// How the cells of this console's pages are written.
struct CellFormatOf {
  explicit CellFormatOf(const Console& console) : encoder(console.text_code_page()) {
    context.date_format = console.settings().date_format;
    context.code_page = console.text_code_page();
  }
  const HtmlTextEncoder encoder;
  PictureContext context;
  const HtmlCellFormat format{encoder, context};
};

// Writes a data row for every row from the first on; the first failure
// ends it.
Status WriteRows(Console& console, Browser& browser, StagedFile& page, uint64_t record_total, Env* env,
                 const HtmlProgress* progress) {
  const CellFormatOf cells(console);
  const HtmlCellFormat& format = cells.format;
  const std::vector<std::optional<Picture>> pictures = ColumnPictures(browser);

  RowCounter counter(console, env, record_total, progress);
  std::string row;
  browser.to_first_row();
  for (uint64_t count = 1;; ++count) {
    if (!counter.Count(count)) return StoppedPage();
    row.assign(kHtmlRowStart);
    for (int i = 1; i <= browser.ColumnCount(); ++i) {
      const auto& picture = pictures[i - 1];
      AppendHtmlCell(row, browser.GetColumn(i)->block(std::nullopt), picture ? &*picture : nullptr, format);
    }
    row += kHtmlDataRowEnd;
    if (Status appended = page.Append(row); !appended.ok()) return appended;
    if (browser.skip_rows(1) != 1) return Status::Ok();
  }
}

// Whether the rows can be made from `table`'s records: the browser's
// columns show its fields, each in its place, without pictures, and the
// table has records.
bool RowsAreRecords(const Browser& browser, Table& table) {
  if (table.RecCount() == 0 || browser.ColumnCount() != table.FieldCount()) return false;
  for (int i = 1; i <= browser.ColumnCount(); ++i) {
    const std::shared_ptr<BrowserColumn> column = browser.GetColumn(i);
    if (column->field != i || !IsBlankText(column->picture)) return false;
  }
  return true;
}

// Writes a data row for every record, read in blocks; the first failure of
// a read or a write ends it.
Status WriteRecordRows(Console& console, Table& table, StagedFile& page, uint64_t record_total, Env* env,
                       const HtmlProgress* progress) {
  const CellFormatOf cells(console);
  const HtmlRecordRows rows(table.Structure(), cells.format);

  RowCounter counter(console, env, record_total, progress);
  uint64_t count = 0;
  if (table.order() != nullptr) {
    return EvaluateRecords(table, PassScope{}, [&](Table& t) {
      if (!counter.CountQuickly(++count)) return StoppedPage();
      char* row = page.Room(rows.max_row_bytes());
      return page.Advance(rows.PutRow(row, t.RecordView()));
    });
  }
  // In file order the rows are made a block of records at a time, by two
  // workers (ordered_record_writer.h).
  if (!counter.CountQuickly(1)) return StoppedPage();
  const RecordFormat format{0, rows.max_row_bytes(), [&rows](char* row, std::string_view record, uint32_t) {
                              return rows.PutRow(row, record);
                            }};
  Result<OrderedWriteCount> wrote = WriteRecordsInOrder(table, page, format, [&](uint64_t rows_written) {
    return counter.CountBlock(rows_written) ? Status::Ok() : StoppedPage();
  });
  return wrote.status();
}

Status WritePage(Console& console, Browser* browser, const std::string& file_name, const std::string& title,
                 uint64_t record_total, Table* fields_of, Env* env, const HtmlProgress* progress) {
  if (browser == nullptr) return Status::InvalidArgument("nothing is shown to be written");
  const std::string name = IsBlankText(file_name) ? std::string(kDefaultHtmlFileName) : file_name;
  Result<std::unique_ptr<StagedFile>> created = StagedFile::Create(env, name);
  if (!created.ok()) return created.status();
  StagedFile& page = **created;

  std::string text;
  AppendHtmlPageStart(text, kHtmlPageColours, browser->ColumnCount());
  AppendHtmlCaption(text, title);
  text += kHtmlRowStart;
  for (int i = 1; i <= browser->ColumnCount(); ++i)
    AppendHtmlHeadingCell(text, browser->GetColumn(i)->heading);
  text += kHtmlHeadingRowEnd;
  AppendHtmlBodyStart(text);
  Status written = page.Append(text);
  if (written.ok() && fields_of != nullptr && RowsAreRecords(*browser, *fields_of)) {
    written = WriteRecordRows(console, *fields_of, page, record_total, env, progress);
  } else if (written.ok()) {
    written = WriteRows(console, *browser, page, record_total, env, progress);
  }
  // The source is left on its first row, not where the user was.
  browser->to_first_row();
  if (!written.ok()) return written;

  text.clear();
  AppendHtmlPageEnd(text);
  if (Status ended = page.Append(text); !ended.ok()) return ended;
  // Not forced to disk, like the other files the program writes whole: the
  // rename alone keeps a failure from showing half a page.
  if (Status completed = page.Complete(false); !completed.ok()) return completed;
  return page.Commit(false);
}

}  // namespace

bool WriteBrowserAsHtml(Console& console, Browser* browser, const std::string& file_name,
                        const std::string& title, uint64_t record_total, Env* env) {
  return WritePage(console, browser, file_name, title, record_total, nullptr, env, nullptr).ok();
}

bool WriteBrowserAsHtml(Console& console, Browser* browser, const std::string& file_name,
                        const std::string& title, uint64_t record_total, Table& fields_of, Env* env) {
  return WritePage(console, browser, file_name, title, record_total, &fields_of, env, nullptr).ok();
}

Status WriteHtmlPage(Console& console, Browser* browser, const std::string& file_name,
                     const std::string& title, uint64_t record_total, Table& fields_of, Env* env,
                     const HtmlProgress& progress) {
  return WritePage(console, browser, file_name, title, record_total, &fields_of, env, &progress);
}

}  // namespace quillon
