#include "platform/engine/sample_table.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/engine/dbf_field_codec.h"
#include "platform/engine/dbf_field_descriptor.h"
#include "platform/engine/dbf_header.h"
#include "platform/engine/memo_block.h"

namespace quillon {
namespace {

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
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

std::vector<FieldInfo> SampleFields(const SampleTableOptions& options) {
  std::vector<FieldInfo> fields = {{"NAME", 'C', 20, 0, 0},   {"CITY", 'C', 15, 0, 0},
                                   {"AMOUNT", 'N', 10, 2, 0}, {"QTY", 'N', 5, 0, 0},
                                   {"BORN", 'D', 8, 0, 0},    {"ACTIVE", 'L', 1, 0, 0}};
  if (options.narrow) fields = {{"NAME", 'C', 20, 0, 0}, {"AMOUNT", 'N', 10, 2, 0}};
  if (options.with_memo && !options.narrow) fields.push_back({"NOTES", 'M', 10, 0, 0});
  int offset = 1;
  for (auto& f : fields) {
    f.offset = offset;
    offset += f.length;
  }
  return fields;
}

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

Status Put(FILE* file, const std::string& bytes, const std::string& path) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
    return Status::IOError(path + ": cannot write");
  return Status::Ok();
}

std::string StripExtension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

}  // namespace

Status WriteSampleTable(const std::string& path, const SampleTableOptions& options) {
  std::vector<FieldInfo> fields = SampleFields(options);
  bool has_memo = fields.back().type == 'M';
  DbfHeader header;
  header.version = has_memo ? DbfHeader::kVersionWithMemo : DbfHeader::kVersionPlain;
  header.SetLastUpdate(*Date::FromYmd(2026, 1, 15));
  header.record_count = static_cast<uint32_t>(options.records);
  header.header_length = static_cast<uint16_t>(HeaderLengthFor(fields.size()));
  header.record_length = static_cast<uint16_t>(fields.back().offset + fields.back().length);
  header.language_driver = 0x01;  // code page 437

  FilePtr dbf(std::fopen(path.c_str(), "wb"));
  if (!dbf) return Status::IOError(path + ": cannot create");
  std::string head = EncodeDbfHeader(header);
  for (const auto& f : fields) head += EncodeFieldDescriptor(f);
  head += kHeaderTerminator;
  if (Status s = Put(dbf.get(), head, path); !s.ok()) return s;

  std::string memo_path = StripExtension(path) + ".dbt";
  FilePtr dbt;
  std::string memo_bytes;
  uint32_t next_block = 1;
  if (has_memo) {
    dbt.reset(std::fopen(memo_path.c_str(), "wb"));
    if (!dbt) return Status::IOError(memo_path + ": cannot create");
    memo_bytes = NewMemoFileHeader();
  }

  Random random(options.seed);
  std::string buffer;
  const Date base = *Date::FromYmd(1940, 1, 1);
  for (uint64_t n = 1; n <= options.records; ++n) {
    bool deleted =
        options.deleted_every > 0 && random.Below(static_cast<uint64_t>(options.deleted_every)) == 0;
    std::string record(1, deleted ? kDeletedMark : kActiveMark);
    std::string name = std::string(random.Pick(kFirstNames)) + " " + random.Pick(kLastNames);
    double amount = static_cast<double>(random.Below(2'000'000)) / 100.0 - 2000.0;
    for (const auto& f : fields) {
      Value v;
      if (f.name == "NAME") v = Value::Character(name);
      if (f.name == "CITY") v = Value::Character(random.Pick(kCities));
      if (f.name == "AMOUNT") v = Value::Numeric(amount);
      if (f.name == "QTY") v = Value::Numeric(static_cast<double>(random.Below(1000)));
      if (f.name == "BORN")
        v = Value::OfDate(
            random.Below(10) == 0
                ? Date()
                : Date::FromDayNumber(base.day_number() + static_cast<int64_t>(random.Below(25000))));
      if (f.name == "ACTIVE") v = Value::Logical(random.Below(3) != 0);
      if (f.type == 'M') {
        std::optional<uint32_t> block;
        if (random.Below(3) == 0) {
          std::string text = random.Pick(kNotes);
          if (random.Below(4) == 0) {
            text += "\r\n";
            for (int i = 0; i < 30; ++i) text += "A longer note that runs over more than one memo block. ";
          }
          block = next_block;
          memo_bytes.resize(static_cast<size_t>(next_block) * kMemoBlockSize, '\0');
          memo_bytes += EncodeMemoText(text);
          next_block += MemoBlocksFor(text.size());
        }
        record += FormatMemoPointer(block, static_cast<size_t>(f.length));
        continue;
      }
      auto bytes = EncodeFieldValue(f, v);
      if (!bytes.ok()) return bytes.status();
      record += *bytes;
    }
    buffer += record;
    if (buffer.size() >= (1 << 20)) {
      if (Status s = Put(dbf.get(), buffer, path); !s.ok()) return s;
      buffer.clear();
    }
  }
  buffer += '\x1A';
  if (Status s = Put(dbf.get(), buffer, path); !s.ok()) return s;
  if (has_memo) {
    memo_bytes.replace(0, 4, EncodeMemoNextFree(next_block));
    if (Status s = Put(dbt.get(), memo_bytes, memo_path); !s.ok()) return s;
  }
  return Status::Ok();
}

}  // namespace quillon
