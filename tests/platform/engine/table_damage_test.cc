// Damaged tables: each either opens with the tolerant reading (showing what
// is there) or fails with an error that names the file and the fault; none
// crashes and none is changed by opening and reading it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "platform/engine/memo_block.h"
#include "platform/engine/memo_file.h"
#include "platform/engine/memo_formats.h"
#include "platform/table_engine.h"
#include "support/expect_ok.h"
#include "support/file_bytes.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::DbfBuilder;
using testing::ReadFile;
using testing::WriteFile;

std::string Base() {
  DbfBuilder b({{"NAME", 'C', 6}, {"QTY", 'N', 4}});
  b.Row({"ALPHA", "1"}).Row({"BRAVO", "2"}).Row({"CHARLIE", "3"});
  return b.DbfBytes();  // header 97, record 11, 3 records, 0x1A: 131 bytes
}

void SetU32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}
void SetU16(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

// Reads every field of every record, as the browse and the fuzzer do.
std::vector<std::string> ReadAll(Table& t) {
  std::vector<std::string> rows;
  for (EXPECT_OK(t.GoTop()); !t.Eof(); EXPECT_OK(t.Skip())) {
    std::string row;
    for (int i = 1; i <= t.FieldCount(); ++i) row += t.FieldGet(i).text + NumberText(t.FieldGet(i)) + "|";
    rows.push_back(row);
  }
  return rows;
}

struct DamageCase {
  const char* what;
  std::function<void(std::string&)> damage;
  // Empty: opens; otherwise the words the error must contain.
  std::string error;
  uint32_t records = 0;  // when it opens
};

TEST(TableDamage, OpensTolerantlyOrFailsClearly) {
  const DamageCase cases[] = {
      {"empty file", [](std::string& b) { b.clear(); }, "too short to be a table"},
      {"cut inside the header", [](std::string& b) { b.resize(20); }, "too short to be a table"},
      {"cut inside the descriptors", [](std::string& b) { b.resize(70); }, "header length 97"},
      {"foreign version byte", [](std::string& b) { b[0] = 0x30; },
       "not a dBase III table (version byte 0x30)"},
      {"dBase II", [](std::string& b) { b[0] = 0x02; }, "version byte 0x02"},
      {"header length past the end", [](std::string& b) { SetU16(b, 8, 5000); }, "header length 5000"},
      {"header length too small", [](std::string& b) { SetU16(b, 8, 40); }, "too short to describe"},
      {"header length cuts the descriptors", [](std::string& b) { SetU16(b, 8, 65); },
       "disagrees with the field descriptors"},
      {"record length zero", [](std::string& b) { SetU16(b, 10, 0); }, "record length 0"},
      {"record length shorter than the fields", [](std::string& b) { SetU16(b, 10, 8); }, "record length 8"},
      {"count larger than the file holds", [](std::string& b) { SetU32(b, 4, 1000); }, "", 3},
      {"count smaller than the file holds", [](std::string& b) { SetU32(b, 4, 2); }, "", 2},
      {"count of four billion", [](std::string& b) { SetU32(b, 4, 0xFFFFFFFF); }, "", 3},
      {"truncated last record", [](std::string& b) { b.resize(b.size() - 5); }, "", 2},
      {"missing end marker", [](std::string& b) { b.pop_back(); }, "", 3},
      {"garbage after the end marker", [](std::string& b) { b += "garbage"; }, "", 3},
      {"missing terminator (fields fill the record)", [](std::string& b) { b[96] = 0; }, "", 3},
      {"unknown field type", [](std::string& b) { b[32 + 11] = 'X'; }, "", 3},
      {"odd deletion flag", [](std::string& b) { b[97] = '#'; }, "", 3},
      {"zero-length field", [](std::string& b) { b[64 + 16] = 0; }, "", 3},  // QTY: 4 surplus bytes
  };
  for (const auto& c : cases) {
    std::string dir = testing::ScratchDir();
    std::string path = dir + "/damaged.dbf";
    std::string bytes = Base();
    c.damage(bytes);
    WriteFile(path, bytes);
    auto t = Table::Open(path);
    if (!c.error.empty()) {
      ASSERT_FALSE(t.ok()) << c.what;
      EXPECT_NE(t.status().message().find(path), std::string::npos) << c.what << ": " << t.status().message();
      EXPECT_NE(t.status().message().find(c.error), std::string::npos)
          << c.what << ": " << t.status().message();
    } else {
      ASSERT_TRUE(t.ok()) << c.what << ": " << t.status().message();
      EXPECT_EQ((*t)->RecCount(), c.records) << c.what;
      EXPECT_EQ(ReadAll(**t).size(), c.records) << c.what;
      EXPECT_OK((*t)->GoBottom());
      EXPECT_OK((*t)->Skip(-100));
      EXPECT_OK((*t)->GoTo(c.records + 5));
    }
    EXPECT_EQ(ReadFile(path), bytes) << c.what << ": opening changed the file";
  }
}

TEST(TableDamage, UnknownTypesShowRawTextAndCannotBeEdited) {
  std::string bytes = Base();
  bytes[32 + 11] = 'X';
  std::string path = testing::ScratchDir() + "/x.dbf";
  WriteFile(path, bytes);
  auto t = Table::Open(path);
  ASSERT_TRUE(t.ok());
  EXPECT_EQ((*t)->TypeOfField(1), FieldType::kUnknown);
  EXPECT_EQ(TypeLetter(*(*t)->Field(1)), 'X');
  EXPECT_EQ((*t)->FieldGet(1), Value::Character("ALPHA "));
  EXPECT_EQ((*t)->FieldPut(1, Value::Character("NEW")).code(), Status::Code::kInvalidArgument);
  EXPECT_EQ(ReadFile(path), bytes);
}

TEST(TableDamage, SurplusRecordBytesAreSkipped) {
  // Record length 13 for fields of 11 bytes: two bytes of junk per record.
  DbfBuilder b({{"NAME", 'C', 6}, {"QTY", 'N', 4}, {"PAD", 'C', 2}});
  b.Row({"ALPHA", "1", "zz"}).Row({"BRAVO", "2", "zz"});
  std::string bytes = b.DbfBytes();
  bytes.erase(64 + 32, 32);  // drop the PAD descriptor, keep the record length
  SetU16(bytes, 8, 97);
  std::string path = testing::ScratchDir() + "/surplus.dbf";
  WriteFile(path, bytes);
  auto t = Table::Open(path);
  ASSERT_TRUE(t.ok()) << t.status().message();
  EXPECT_EQ((*t)->FieldCount(), 2);
  EXPECT_OK((*t)->GoTo(2));
  EXPECT_EQ((*t)->FieldGet(1).text, "BRAVO ");
  EXPECT_EQ((*t)->FieldGet(2).number, 2);
}

// A memo whose block lies beyond the end of the .dbt cannot be read: it is
// no empty memo. One whose end mark is lost runs to the end of the file.
TEST(TableDamage, DamagedMemoFilesAreUnreadableOrCut) {
  std::string dir = testing::ScratchDir();
  DbfBuilder b({{"NAME", 'C', 4}, {"NOTES", 'M', 10}});
  b.Row({"A", "first"}).Row({"B", "second"}).Row({"C", ""});
  std::string path = b.WriteTo(dir, "memo");
  std::string dbf = ReadFile(path);
  // Record 3 points far past the end of the .dbt.
  size_t rec3 = 32 + 64 + 1 + 2 * 15 + 1 + 4;
  dbf.replace(rec3, 10, "     99999");
  WriteFile(path, dbf);
  // Record 2's memo loses its end marker: it runs to the end of the file.
  std::string dbt = ReadFile(dir + "/memo.dbt");
  dbt.resize(dbt.size() - 2);
  WriteFile(dir + "/memo.dbt", dbt);
  auto t = Table::Open(path);
  ASSERT_TRUE(t.ok()) << t.status().message();
  EXPECT_EQ((*t)->FieldGet(2).text, "first");
  EXPECT_OK((*t)->GoTo(2));
  EXPECT_EQ((*t)->FieldGet(2).text, "second");
  ASSERT_TRUE((*t)->GoTo(3).ok());
  EXPECT_EQ((*t)->FieldGet(2), Value::UnreadableMemo());
  EXPECT_EQ((*t)->FieldGet(2).stored_text, "<Unreadable memo>");
  Result<std::string> beyond = (*t)->MemoText(2);
  ASSERT_FALSE(beyond.ok());
  EXPECT_EQ(beyond.status().code(), Status::Code::kCorruption);
  EXPECT_NE(beyond.status().message().find("memo.dbt: memo block 99999 lies beyond the end"),
            std::string::npos)
      << beyond.status().message();
  EXPECT_EQ(ReadFile(dir + "/memo.dbt"), dbt);
}

// A memo is read up to its end mark or the file's end, into a string of
// its own size, and only up to a limit: a memo file whose end mark is lost
// cannot make the reader take more.
TEST(TableDamage, AMemoReadStopsAtTheFilesEndAndAtItsLimit) {
  const std::string path = testing::ScratchDir() + "/runs.dbt";
  const std::string text(5000, 'r');
  WriteFile(path, NewMemoFileHeader() + text);  // no end mark
  auto file = Env::Default()->Open(path, false);
  ASSERT_TRUE(file.ok());
  MemoFile memo(std::move(*file), path, false);
  Result<std::string> whole = memo.Read(1);
  ASSERT_TRUE(whole.ok()) << whole.status().message();
  EXPECT_EQ(*whole, text);
  EXPECT_LT(whole->capacity(), text.size() + 64) << "no room to grow is kept";
  EXPECT_TRUE(memo.Read(1, text.size()).ok());
  Result<std::string> limited = memo.Read(1, text.size() - 1);
  ASSERT_FALSE(limited.ok());
  EXPECT_NE(limited.status().message().find(path + ": the memo at block 1 is longer than 4999 bytes"),
            std::string::npos)
      << limited.status().message();
  EXPECT_EQ(memo.Read(11).status().code(), Status::Code::kCorruption);
}

// A memo file whose damaged header is cut short or gives blocks smaller
// than the header: a new memo goes past the header's 512 bytes, where it
// reads back and where writing the header's next free block cannot change
// it.
TEST(TableDamage, AMemoAppendedBehindASmallBlockHeaderReadsBack) {
  struct Case {
    MemoFormat format;
    size_t size_at;  // where the header keeps its block size, low byte
    char block_size;
  };
  for (const Case& c : {Case{MemoFormat::kFoxPro, 7, 'i'}, Case{MemoFormat::kDbase4, 20, 1}}) {
    const std::string path = testing::ScratchDir() + "/small.memo";
    std::string header(46, '\0');
    header[c.size_at] = c.block_size;
    WriteFile(path, header);
    auto file = Env::Default()->Open(path, true);
    ASSERT_TRUE(file.ok());
    const uint32_t block_size = MemoBlockSizeOf(c.format, header);
    ASSERT_EQ(block_size, static_cast<uint32_t>(c.block_size));
    MemoFile memo(std::move(*file), path, true, c.format, block_size);
    Result<uint32_t> added = memo.Append("kept", false);
    ASSERT_TRUE(added.ok()) << added.status().message();
    EXPECT_GE(uint64_t{*added} * block_size, 512u) << block_size;
    ASSERT_TRUE(memo.Append("next", false).ok());  // rewrites the header's next free block
    Result<std::string> text = memo.Read(*added);
    ASSERT_TRUE(text.ok()) << text.status().message();
    EXPECT_EQ(*text, "kept") << block_size;
  }
}

// A memo block whose header the file's end cuts is refused, not read as
// whatever bytes there are.
TEST(TableDamage, AMemoBlockHeaderCutByTheFilesEndIsRefused) {
  const std::string path = testing::ScratchDir() + "/cut.fpt";
  std::string bytes(512, '\0');
  bytes[6] = 2;                         // blocks of 512 bytes
  bytes += std::string("\0\0\0\1", 4);  // half a text block's header
  WriteFile(path, bytes);
  auto file = Env::Default()->Open(path, false);
  ASSERT_TRUE(file.ok());
  MemoFile memo(std::move(*file), path, false, MemoFormat::kFoxPro, 512);
  Result<std::string> text = memo.Read(1);
  ASSERT_FALSE(text.ok());
  EXPECT_NE(text.status().message().find("memo block 1 is cut short"), std::string::npos)
      << text.status().message();
}

// The table opens without its memo file; its memos cannot be read, the
// reason is a clear error, and no memo field is written.
TEST(TableDamage, MissingMemoFileIsAClearError) {
  std::string dir = testing::ScratchDir();
  DbfBuilder b({{"NAME", 'C', 4}, {"NOTES", 'M', 10}});
  b.Row({"A", "first"});
  std::string path = b.WriteTo(dir, "nomemo");
  std::remove((dir + "/nomemo.dbt").c_str());
  const std::string before = ReadFile(path);
  auto t = Table::Open(path);
  ASSERT_TRUE(t.ok()) << t.status().message();
  const Status& memo = (*t)->memo_status();
  EXPECT_EQ(memo.code(), Status::Code::kNotFound);
  EXPECT_NE(memo.message().find(dir + "/nomemo.dbt"), std::string::npos) << memo.message();
  EXPECT_NE(memo.message().find("missing"), std::string::npos);
  EXPECT_EQ((*t)->FieldGet(1).text, "A   ");
  EXPECT_EQ((*t)->FieldGet(2), Value::UnreadableMemo());
  EXPECT_EQ((*t)->MemoText(2).status().message(), memo.message());
  for (const char* text : {"new memo", ""}) {
    EXPECT_EQ((*t)->FieldPut(2, Value::Memo(text)).code(), Status::Code::kNotFound) << text;
  }
  EXPECT_TRUE((*t)->FieldPut(1, Value::Character("B")).ok());
  const size_t memo_field = 32 + 64 + 1 + 1 + 4;  // in record 1
  EXPECT_EQ(ReadFile(path).substr(memo_field, 10), before.substr(memo_field, 10));
  EXPECT_TRUE(ReadFile(dir + "/nomemo.dbt").empty()) << "no memo file is made";
}

// A memo file that cannot be opened (here a folder by that name) is
// unreadable: the same as missing.
TEST(TableDamage, UnreadableMemoFileLeavesTheTableReadable) {
  std::string dir = testing::ScratchDir();
  DbfBuilder b({{"NAME", 'C', 4}, {"NOTES", 'M', 10}});
  b.Row({"A", "first"});
  std::string path = b.WriteTo(dir, "badmemo");
  std::remove((dir + "/badmemo.dbt").c_str());
  ASSERT_EQ(mkdir((dir + "/badmemo.dbt").c_str(), 0755), 0);
  auto t = Table::Open(path);
  ASSERT_TRUE(t.ok()) << t.status().message();
  EXPECT_FALSE((*t)->memo_status().ok());
  EXPECT_NE((*t)->memo_status().message().find("badmemo.dbt"), std::string::npos);
  EXPECT_EQ((*t)->FieldGet(1).text, "A   ");
  EXPECT_FALSE((*t)->FieldPut(2, Value::Memo("x")).ok());
}

TEST(TableDamage, AppendRefusesATruncatedTable) {
  std::string bytes = Base();
  SetU32(bytes, 4, 5);  // header counts two records the file does not hold
  std::string path = testing::ScratchDir() + "/short.dbf";
  WriteFile(path, bytes);
  auto t = Table::Open(path);
  ASSERT_TRUE(t.ok());
  Status s = (*t)->AppendBlank();
  EXPECT_EQ(s.code(), Status::Code::kCorruption);
  EXPECT_NE(s.message().find("record count 5 but the file holds 3"), std::string::npos) << s.message();
  EXPECT_EQ(ReadFile(path), bytes);
}

TEST(TableDamage, MissingFileIsNotFound) {
  auto t = Table::Open(testing::ScratchDir() + "/none.dbf");
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.status().code(), Status::Code::kNotFound);
  auto dir = Table::Open(testing::ScratchDir());
  ASSERT_FALSE(dir.ok());
}

// The first byte alone decides whether a file is offered to the engine as a
// table; what cannot be read is none, and nothing waits.
TEST(TableDamage, FirstByteDecidesWhatIsATable) {
  struct Case {
    std::string bytes;
    bool accepted;
  };
  const Case cases[] = {{"0abc", false},
                        {"\x8B"
                         "abc",
                         false},
                        {"", false},
                        {" ", false},
                        {"\x03", true},
                        {"\x83", true}};
  const std::string dir = testing::ScratchDir();
  for (const Case& c : cases) {
    const std::string path = dir + "/probe.dbf";
    WriteFile(path, c.bytes);
    EXPECT_EQ(Table::HasTableSignature(path), c.accepted)
        << int(c.bytes.empty() ? -1 : (unsigned char)c.bytes[0]);
  }
  EXPECT_FALSE(Table::HasTableSignature(dir + "/missing.dbf"));
  EXPECT_FALSE(Table::HasTableSignature(dir));  // a folder reads nothing
  const std::string fifo = dir + "/pipe.dbf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(Table::HasTableSignature(fifo));  // no writer: must not wait
  EXPECT_FALSE(Table::Open(fifo).ok());
}

}  // namespace
}  // namespace quillon
