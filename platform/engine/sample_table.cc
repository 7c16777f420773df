/*
 * Writes a reproducible sample dBase III table, with a memo file when the layout has a NOTES
 * field. SampleFields picks the fields and gives each one its offset. WriteSampleTable writes the
 * header and field descriptors into a StagedFile, then builds each record from one seeded
 * splitmix64 stream, appending memo texts to a second StagedFile for the .dbt. The draws come in a
 * fixed order for each record and field, so the same options give the same bytes. Both files are
 * completed first, then renamed into place, the memo file before the table.
 */
#include "platform/engine/sample_table.h"

#include <memory>
#include <vector>

#include "platform/engine/dbf_field_codec.h"
#include "platform/engine/dbf_field_descriptor.h"
#include "platform/engine/dbf_header.h"
#include "platform/engine/file_names.h"
#include "platform/engine/memo_block.h"
#include "platform/engine/staged_file.h"

namespace quillon {
namespace {

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  // The seed is the whole state: two generators with the same seed give the same sequence.
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    // The state only steps by a fixed increment; the mixing below works on a copy.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // `n` must not be zero, since `% 0` is undefined; each call uses one draw.
  uint64_t Below(uint64_t n) { return Next() % n; }
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }

 private:
  uint64_t state_;
};

// Code page 437 bytes (octal where a letter follows): 0x81 u-umlaut, 0x82 e-acute, 0x84 a-umlaut, 0x94
// o-umlaut, 0x8F A-ring, 0xA4 n-tilde, 0xE1 sharp s, 0x87 c-cedilla.
const char* const kFirstNames[] = {"Anna",        "Bj\x94rn", "Carlos",   "Dana", "Ren\x82",   "Eva",
                                   "Fran\x87ois", "Greta",    "Hugo",     "Ines", "J\x81rgen", "Karin",
                                   "Lars",        "Mar\241a", "Nils",     "Olga", "Pedro",     "Quinn",
                                   "Rosa",        "Sven",     "Tom\xA0s", "Ulla", "Viktor"};
const char* const kLastNames[] = {"Smith",     "M\x81ller", "Garc\241a",  "\217berg", "Nu\244ez", "Jones",
                                  "Stra\341e", "Brown",     "Lef\212vre", "Novak",    "Hansen",   "Rossi",
                                  "K\x94nig",  "Dubois",    "Peters",     "Silva",    "Walker",   "Berg"};
const char* const kCities[] = {"London",  "M\x81nchen", "Paris",     "Malm\x94", "Z\x81rich",
                               "Madrid",  "Oslo",       "Praha",     "Lisboa",   "Wien",
                               "K\x94ln", "Roma",       "Gen\212ve", "Aarhus"};
const char* const kNotes[] = {
    "Called about the invoice; will pay next week.",
    "Prefers contact by letter.\r\nDo not call after 18:00.",
    "Moved to a new address in the spring.",
    "Long-standing customer since the first catalogue.\r\nAsk about the spring order.",
    "Gr\201\341e an die Familie. Stra\341e wird umgebaut.",
};

// Offsets start at 1 because byte 0 of each record is the deletion mark. Full layout: NAME 1, CITY
// 21, AMOUNT 36, QTY 46, BORN 51, ACTIVE 59, NOTES 60, which gives a record of 60 + 10 = 70 bytes.
std::vector<FieldInfo> SampleFields(const SampleTableOptions& options) {
  using enum FieldType;
  std::vector<FieldInfo> fields = {{"NAME", kCharacter, 20},    {"CITY", kCharacter, 15},
                                   {"AMOUNT", kNumeric, 10, 2}, {"QTY", kNumeric, 5},
                                   {"BORN", kDate, 8},          {"ACTIVE", kLogical, 1}};
  // A narrow table replaces the whole list and never gets a memo field (next line): NAME at 1,
  // AMOUNT at 21, 31-byte records.
  if (options.narrow) fields = {{"NAME", kCharacter, 20}, {"AMOUNT", kNumeric, 10, 2}};
  if (options.with_memo && !options.narrow) fields.push_back({"NOTES", kMemo, 10});
  int offset = 1;
  for (auto& f : fields) {
    f.offset = offset;
    offset += f.length;
  }
  return fields;
}

}  // namespace

Status WriteSampleTable(const std::string& path, const SampleTableOptions& options, Env* env) {
  std::vector<FieldInfo> fields = SampleFields(options);
  // Memo presence is read from the last field, which holds because NOTES is only ever pushed last.
  bool has_memo = fields.back().type == FieldType::kMemo;
  DbfHeader header;
  header.version = has_memo ? DbfHeader::kVersionWithMemo : DbfHeader::kVersionPlain;
  // The stamp is fixed rather than today's, so that runs with the same seed give the same bytes.
  header.SetLastUpdate(*Date::FromYmd(2026, 1, 15));
  header.record_count = static_cast<uint32_t>(options.records);
  header.header_length = static_cast<uint16_t>(HeaderLengthFor(fields.size()));
  // The last field's end is the record length, deletion mark included, because offsets already
  // count it.
  header.record_length = static_cast<uint16_t>(fields.back().offset + fields.back().length);
  header.language_driver = 0x01;  // code page 437

  // Both files are written whole under temporary names and take their
  // names at the end, the memo file first.
  Result<std::unique_ptr<StagedFile>> dbf = StagedFile::Create(env, path);
  if (!dbf.ok()) return dbf.status();
  std::string head = EncodeDbfHeader(header);
  for (const auto& f : fields) head += EncodeFieldDescriptor(f);
  head += kHeaderTerminator;
  if (Status s = (*dbf)->Append(head); !s.ok()) return s;

  std::unique_ptr<StagedFile> dbt;
  // Block 0 is left to the memo file's header, so the first memo goes at block 1.
  uint64_t memo_size = 0;  // bytes of the memo file so far
  uint32_t next_block = 1;
  if (has_memo) {
    Result<std::unique_ptr<StagedFile>> created = StagedFile::Create(env, ReplaceExtension(path, ".dbt"));
    if (!created.ok()) return created.status();
    dbt = std::move(*created);
    std::string memo_head = NewMemoFileHeader();
    if (Status s = dbt->Append(memo_head); !s.ok()) return s;
    memo_size = memo_head.size();
  }

  Random random(options.seed);
  const Date base = *Date::FromYmd(1940, 1, 1);
  // For each record the draws come in this order: the deletion mark, the first name, the last
  // name, the amount, then each present field in order. Changing that order changes every later
  // byte.
  for (uint64_t n = 1; n <= options.records; ++n) {
    // The draw happens only when `deleted_every` is positive, so turning deletion on shifts every
    // later value.
    bool deleted =
        options.deleted_every > 0 && random.Below(static_cast<uint64_t>(options.deleted_every)) == 0;
    std::string record(1, deleted ? kDeletedMark : kActiveMark);
    std::string name = std::string(random.Pick(kFirstNames)) + " " + random.Pick(kLastNames);
    // Below(2,000,000) / 100 - 2000 ranges from -2000.00 to 17999.99, with two decimals to fit
    // N(10,2).
    double amount = static_cast<double>(random.Below(2'000'000)) / 100.0 - 2000.0;
    // Each field draws only when it is present, so a narrow table consumes fewer draws per record.
    for (const auto& f : fields) {
      Value v;
      if (f.name == "NAME") v = Value::Character(name);
      if (f.name == "CITY") v = Value::Character(random.Pick(kCities));
      if (f.name == "AMOUNT") v = Value::Numeric(amount);
      if (f.name == "QTY") v = Value::Numeric(static_cast<double>(random.Below(1000)));
      // One BORN in ten is an empty date; the others fall within 25,000 days from the base.
      if (f.name == "BORN")
        v = Value::OfDate(
            random.Below(10) == 0
                ? Date()
                : Date::FromDayNumber(base.day_number() + static_cast<int64_t>(random.Below(25000))));
      // ACTIVE is true two times in three.
      if (f.name == "ACTIVE") v = Value::Logical(random.Below(3) != 0);
      if (f.type == FieldType::kMemo) {
        std::optional<uint32_t> block;
        // One record in three gets a note, and one in four of those gets 30 extra sentences so
        // that it spans several memo blocks.
        if (random.Below(3) == 0) {
          std::string text = random.Pick(kNotes);
          if (random.Below(4) == 0) {
            text += "\r\n";
            for (int i = 0; i < 30; ++i) text += "A longer note that runs over more than one memo block. ";
          }
          block = next_block;
          // Each memo starts on a block of its own.
          uint64_t block_start = uint64_t{next_block} * kMemoBlockSize;
          std::string stored = EncodeMemoText(text);
          Status s = dbt->Append(std::string(block_start - memo_size, '\0'));
          if (s.ok()) s = dbt->Append(stored);
          if (!s.ok()) return s;
          memo_size = block_start + stored.size();
          // The block count comes from MemoBlocksFor on the text's length, so the next memo starts
          // past every block this one takes.
          next_block += MemoBlocksFor(text.size());
        }
        // A record without a note gets the pointer for no block.
        record += FormatMemoPointer(block, static_cast<size_t>(f.length));
        continue;
      }
      auto bytes = EncodeFieldValue(f, v);
      if (!bytes.ok()) return bytes.status();
      record += *bytes;
    }
    if (Status s = (*dbf)->Append(record); !s.ok()) return s;
  }
  // The end-of-file mark follows the last record.
  Status s = (*dbf)->Append("\x1A");
  // The memo header's next-free block is known only now, so it is written over offset 0.
  if (s.ok() && dbt) s = dbt->WriteAt(0, EncodeMemoNextFree(next_block));
  // Both files are flushed before either is renamed, and the memo file takes its name first. A
  // failure stops the chain, and the destructors remove the uncommitted temporaries.
  if (s.ok() && dbt) s = dbt->Complete(false);
  if (s.ok()) s = (*dbf)->Complete(false);
  if (s.ok() && dbt) s = dbt->Commit(false);
  if (s.ok()) s = (*dbf)->Commit(false);
  return s;
}

}  // namespace quillon
