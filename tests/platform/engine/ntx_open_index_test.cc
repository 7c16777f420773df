// Indexes opened on a table beside its controlling order: every one is kept
// true by edits and appends (as an independent reader sees the files), a
// refusal by one leaves the record and all of them as they were, and an
// index file that does not belong to the table is told apart before use.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/engine/expr/expression.h"
#include "platform/engine/ntx/create_index.h"
#include "platform/engine/ntx/index_fit.h"
#include "platform/engine/ntx/ntx_order.h"
#include "support/expect_ok.h"
#include "support/file_bytes.h"
#include "support/run_command.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using testing::DbfBuilder;
using testing::OpenOk;
using testing::ReadFile;

// NAME C(8), AMOUNT N(7,2): six records.
DbfBuilder Names() {
  DbfBuilder b({{"NAME", 'C', 8}, {"AMOUNT", 'N', 7, 2}});
  b.Row({"SMITH", "12.50"})
      .Row({"ADAMS", "-3.00"})
      .Row({"JONES", "0.00"})
      .Row({"ADAMS", "-12.50"}, true)
      .Row({"BAKER", "7.25"})
      .Row({"ADAMS", "100.00"});
  return b;
}

// Builds dir/<name>.ntx over the table at `table_path` with `key`.
void BuildIndex(const std::string& table_path, const std::string& name, const std::string& key,
                bool unique = false, const std::string& for_text = "") {
  auto t = OpenOk(table_path);
  ASSERT_TRUE(t);
  IndexBuildRequest request;
  request.file_name = name;
  request.key_text = key;
  request.key = testing::BlockOk(*t, key);
  request.unique = unique;
  if (!for_text.empty()) {
    request.for_text = for_text;
    request.for_condition = testing::BlockOk(*t, for_text);
  }
  Status s = CreateIndex(*t, request);
  ASSERT_TRUE(s.ok()) << s.message();
}

std::unique_ptr<NtxOrder> OpenIndex(Table& table, const std::string& path) {
  Result<std::unique_ptr<NtxOrder>> index = NtxOrder::Open(table, path);
  EXPECT_TRUE(index.ok()) << index.status().message();
  return index.ok() ? std::move(*index) : nullptr;
}

// The record numbers of an index in its order, as Perl's XBase::Index reads it.
std::string IndependentOrder(const std::string& path) {
  testing::CommandResult walk = testing::RunCommand(testing::ToolsDir() + "/ntx-walk '" + path + "' 2>&1");
  EXPECT_EQ(walk.status, 0) << walk.output;
  std::string order;
  size_t at = 0;
  while (at < walk.output.size()) {
    size_t tab = walk.output.find('\t', at);
    size_t end = walk.output.find('\n', at);
    if (tab == std::string::npos || end == std::string::npos) break;
    order += (order.empty() ? "" : " ") + walk.output.substr(at, tab - at);
    at = end + 1;
  }
  return order;
}

void ExpectSound(NtxOrder& index, uint64_t entries) {
  Result<ntx::VerifyReport> report = index.tree().Verify(true);
  ASSERT_TRUE(report.ok()) << index.path() << ": " << report.status().message();
  EXPECT_EQ(report->entries, entries) << index.path();
}

class OpenIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::ScratchDir();
    table_path_ = Names().WriteTo(dir_, "names");
    BuildIndex(table_path_, "byname", "NAME");
    BuildIndex(table_path_, "byamount", "AMOUNT");
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name + ".ntx"; }

  std::string dir_;
  std::string table_path_;
};

TEST_F(OpenIndexTest, EditsAndAppendsKeepEveryOpenIndexTrue) {
  auto t = OpenOk(table_path_);
  ASSERT_TRUE(t);
  auto by_name = OpenIndex(*t, Path("byname"));
  auto by_amount = OpenIndex(*t, Path("byamount"));
  ASSERT_TRUE(by_name && by_amount);
  NtxOrder& name_index = *by_name;
  NtxOrder& amount_index = *by_amount;
  ASSERT_TRUE(t->SetOrder(std::move(by_name)).ok());
  t->AddIndex(std::move(by_amount));
  EXPECT_EQ(IndependentOrder(Path("byname")), "2 4 6 5 3 1");
  EXPECT_EQ(IndependentOrder(Path("byamount")), "4 2 3 5 1 6");

  // Record 2 ADAMS -3.00 becomes ZED 50.00; a new record 7 AAA -20.00.
  ASSERT_TRUE(t->GoTo(2).ok());
  ASSERT_TRUE(t->FieldPut(1, Value::Character("ZED")).ok());
  ASSERT_TRUE(t->FieldPut(2, Value::Numeric(50, 7, 2)).ok());
  ASSERT_TRUE(t->AppendBlank().ok());
  ASSERT_TRUE(t->FieldPut(1, Value::Character("AAA")).ok());
  ASSERT_TRUE(t->FieldPut(2, Value::Numeric(-20, 7, 2)).ok());
  t->UnlockAll();

  EXPECT_EQ(IndependentOrder(Path("byname")), "7 4 6 5 3 1 2");
  EXPECT_EQ(IndependentOrder(Path("byamount")), "7 4 3 5 1 2 6");
  ExpectSound(name_index, 7);
  ExpectSound(amount_index, 7);
  // The controlling order is the first; the kept one never moved the table.
  std::vector<uint32_t> forward;
  for (EXPECT_OK(t->GoTop()); !t->Eof(); EXPECT_OK(t->Skip(1))) forward.push_back(t->RecNo());
  EXPECT_EQ(forward, (std::vector<uint32_t>{7, 4, 6, 5, 3, 1, 2}));
}

TEST_F(OpenIndexTest, ARefusalByOneIndexLeavesTheRecordAndEveryIndexAsTheyWere) {
  auto t = OpenOk(table_path_);
  ASSERT_TRUE(t);
  auto by_name = OpenIndex(*t, Path("byname"));
  auto by_amount = OpenIndex(*t, Path("byamount"));
  ASSERT_TRUE(by_name && by_amount);
  by_amount->tree().set_lock_wait_ms(50);
  ASSERT_TRUE(t->SetOrder(std::move(by_name)).ok());
  t->AddIndex(std::move(by_amount));
  const std::string name_bytes = ReadFile(Path("byname"));
  const std::string amount_bytes = ReadFile(Path("byamount"));
  const std::string table_bytes = ReadFile(table_path_);

  // Another station holds the lock of the second index.
  auto other = Env::Default()->Open(Path("byamount"), true);
  ASSERT_TRUE(other.ok());
  ASSERT_EQ((*other)->Lock(ntx::kLockOffset, 1, LockKind::kWrite), LockOutcome::kGranted);

  ASSERT_TRUE(t->GoTo(2).ok());
  EXPECT_EQ(t->FieldPut(2, Value::Numeric(50, 7, 2)).code(), Status::Code::kLocked);
  EXPECT_EQ(t->AppendBlank().code(), Status::Code::kLocked);
  EXPECT_EQ(ReadFile(table_path_), table_bytes);
  EXPECT_EQ(ReadFile(Path("byname")), name_bytes);
  EXPECT_EQ(ReadFile(Path("byamount")), amount_bytes);
  // The first index let its lock go again.
  auto third = Env::Default()->Open(Path("byname"), true);
  ASSERT_TRUE(third.ok());
  EXPECT_EQ((*third)->Lock(ntx::kLockOffset, 1, LockKind::kWrite), LockOutcome::kGranted);
  (*third)->Unlock(ntx::kLockOffset, 1);

  // Once the other station is done, the same edit goes through everywhere.
  (*other)->Unlock(ntx::kLockOffset, 1);
  ASSERT_TRUE(t->GoTo(2).ok());
  ASSERT_TRUE(t->FieldPut(2, Value::Numeric(50, 7, 2)).ok());
  EXPECT_EQ(IndependentOrder(Path("byamount")), "4 3 5 1 2 6");
}

TEST_F(OpenIndexTest, ANewIndexKeepsTheOrderItReplacesTrueUnlessItIsTheSameFile) {
  auto t = OpenOk(table_path_);
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->SetOrder(OpenIndex(*t, Path("byname"))).ok());
  IndexBuildRequest request;
  request.file_name = "byamount";
  request.key_text = "AMOUNT";
  request.key = testing::BlockOk(*t, "AMOUNT");
  ASSERT_TRUE(CreateIndex(*t, request).ok());
  ASSERT_EQ(t->kept_indexes().size(), 1u);

  ASSERT_TRUE(t->GoTo(2).ok());
  ASSERT_TRUE(t->FieldPut(1, Value::Character("ZED")).ok());
  EXPECT_EQ(IndependentOrder(Path("byname")), "4 6 5 3 1 2");

  // Building byname again replaces the file: the order on the old file is
  // closed, not kept writing to a file no one sees.
  request.file_name = "byname";
  request.key_text = "NAME";
  request.key = testing::BlockOk(*t, "NAME");
  ASSERT_TRUE(CreateIndex(*t, request).ok());
  ASSERT_EQ(t->kept_indexes().size(), 1u);
  EXPECT_EQ(dynamic_cast<NtxOrder&>(*t->kept_indexes()[0]).path(), Path("byamount"));
  ASSERT_TRUE(t->GoTo(3).ok());
  ASSERT_TRUE(t->FieldPut(1, Value::Character("ABEL")).ok());
  EXPECT_EQ(IndependentOrder(Path("byname")), "3 4 6 5 1 2");
  ExpectSound(dynamic_cast<NtxOrder&>(*t->order()), 6);
}

// ---- Does an index file fit the table? ----

struct FitCase {
  std::string what;
  // The table the index is built over (another one unless it is Names()).
  DbfBuilder source;
  std::string key;
  Status::Code expected;
  std::string message_part;
  bool unique = false;
  std::string for_text = "";
};

TEST(IndexFit, TellsAnIndexOfThisTableFromOneOfAnotherTableOrKey) {
  DbfBuilder other_values({{"NAME", 'C', 8}, {"AMOUNT", 'N', 7, 2}});
  for (const char* name : {"A", "B", "C", "D", "E", "F"}) other_values.Row({name, "1.00"});
  DbfBuilder fewer({{"NAME", 'C', 8}, {"AMOUNT", 'N', 7, 2}});
  fewer.Row({"SMITH", "12.50"}).Row({"ADAMS", "-3.00"});
  DbfBuilder more = Names();
  more.Row({"ZED", "1.00"}).Row({"YORK", "2.00"});
  DbfBuilder numeric_name({{"NAME", 'N', 8}});
  for (int i = 1; i <= 6; ++i) numeric_name.Row({std::to_string(i)});
  DbfBuilder wider_name({{"NAME", 'C', 10}});
  for (int i = 1; i <= 6; ++i) wider_name.Row({"X"});
  DbfBuilder other_decimals({{"AMOUNT", 'N', 7, 1}});
  for (int i = 1; i <= 6; ++i) other_decimals.Row({"1.0"});
  DbfBuilder other_field({{"CITY", 'C', 8}});
  other_field.Row({"ROME"});

  const FitCase cases[] = {
      {"its own index", Names(), "NAME", Status::Code::kOk, ""},
      {"its own numeric index", Names(), "AMOUNT", Status::Code::kOk, ""},
      {"its own unique index", Names(), "NAME", Status::Code::kOk, "", true},
      {"its own conditional index", Names(), "NAME", Status::Code::kOk, "", false, "AMOUNT > 0"},
      {"a key naming a field the table lacks", other_field, "CITY", Status::Code::kInvalidArgument, "CITY"},
      {"a key over a field of another type", numeric_name, "NAME", Status::Code::kInvalidArgument,
       "is not the key of that record"},
      {"a key of another length", wider_name, "NAME", Status::Code::kInvalidArgument,
       "gives keys of 8 characters on this table, but the index holds keys of 10"},
      {"numbers with other decimals", other_decimals, "AMOUNT", Status::Code::kInvalidArgument, "2 decimals"},
      {"another table's index, fewer records", fewer, "NAME", Status::Code::kInvalidArgument,
       "holds 2 keys for the table's 6 records"},
      {"another table's index, more records", more, "NAME", Status::Code::kInvalidArgument,
       "it names record 8 but the table holds 6 records"},
      {"another table's index, other values", other_values, "NAME", Status::Code::kInvalidArgument,
       "is not the key of that record"},
  };
  for (const FitCase& c : cases) {
    const std::string dir = testing::ScratchDir();
    fs::create_directory(dir + "/source");
    const std::string source = c.source.WriteTo(dir + "/source", "names");
    BuildIndex(source, "x", c.key, c.unique, c.for_text);
    auto t = OpenOk(Names().WriteTo(dir, "names"), OpenMode::kReadOnly);
    ASSERT_TRUE(t);
    Result<std::unique_ptr<NtxOrder>> index = NtxOrder::Open(*t, dir + "/source/x.ntx");
    Status fits = index.ok() ? CheckIndexFits(*t, **index) : index.status();
    EXPECT_EQ(fits.code(), c.expected) << c.what << ": " << fits.message();
    EXPECT_NE(fits.message().find(c.message_part), std::string::npos) << c.what << ": " << fits.message();
  }
}

TEST(IndexFit, RefusesDamagedPagesAndFilesThatAreNoIndex) {
  const std::string dir = testing::ScratchDir();
  const std::string table_path = Names().WriteTo(dir, "names");
  BuildIndex(table_path, "byname", "NAME");
  const std::string good = ReadFile(dir + "/byname.ntx");
  auto t = OpenOk(table_path, OpenMode::kReadOnly);
  ASSERT_TRUE(t);

  struct Damage {
    std::string what;
    std::string bytes;
  };
  std::string too_many_keys = good;
  too_many_keys[ntx::kPageSize] = '\x7F';  // the root's key count
  std::string out_of_order = good;
  // The first item area of the lone root leaf holds the smallest key (a
  // bulk build fills the areas in order); make it sort after every other.
  const size_t first_item = ntx::kPageSize + 2 + 2 * (ntx::MaxKeysForKeySize(8) + 1);
  out_of_order.replace(first_item + ntx::kItemHeaderSize, 8, "ZZZZZZZZ");
  std::string cut = good.substr(0, ntx::kPageSize + 100);
  const Damage damages[] = {
      {"a page count beyond the page", too_many_keys},
      {"keys out of order", out_of_order},
      {"a file cut short", cut},
      {"a table given as an index", ReadFile(table_path)},
      {"two pages of text", std::string(2 * ntx::kPageSize, 'x')},
      {"an empty file", ""},
  };
  for (const Damage& d : damages) {
    testing::WriteFile(dir + "/damaged.ntx", d.bytes);
    Result<std::unique_ptr<NtxOrder>> index = NtxOrder::Open(*t, dir + "/damaged.ntx");
    Status fits = index.ok() ? CheckIndexFits(*t, **index) : index.status();
    EXPECT_FALSE(fits.ok()) << d.what;
    EXPECT_NE(fits.message().find(dir + "/damaged.ntx"), std::string::npos)
        << d.what << ": " << fits.message();
  }
}

// An index checked in steps: a fault in a page the first part did not read
// is found by a later step, or at the latest by the first change, which is
// then refused with the refusal's text and writes nothing.
TEST(IndexFit, AFaultFoundAfterTheFirstScreenRefusesEveryChange) {
  const std::string dir = testing::ScratchDir();
  DbfBuilder builder({{"NAME", 'C', 8}});
  for (int i = 0; i < 3000; ++i) builder.Row({"N" + std::to_string((i * 7919) % 3000)});
  const std::string table_path = builder.WriteTo(dir, "many");
  BuildIndex(table_path, "many", "NAME");
  const std::string path = dir + "/many.ntx";
  std::string bytes = ReadFile(path);
  Result<ntx::NtxHeader> header = ntx::DecodeHeader(bytes.substr(0, ntx::kPageSize), bytes.size(), path);
  ASSERT_TRUE(header.ok());
  // The leaf in the middle of the key order (neither the first nor the
  // last, which the first screen reads): its first key made to sort after
  // the keys that follow it.
  std::vector<std::pair<std::string, size_t>> leaves;
  for (size_t page = 1; page * ntx::kPageSize < bytes.size(); ++page) {
    Result<ntx::NtxPage> decoded =
        ntx::DecodePage(std::string_view(bytes).substr(page * ntx::kPageSize, ntx::kPageSize), *header,
                        page * ntx::kPageSize, bytes.size(), path);
    if (decoded.ok() && decoded->leaf() && decoded->count() > 2)
      leaves.push_back({std::string(decoded->key(0)), page * ntx::kPageSize});
  }
  ASSERT_GT(leaves.size(), 4u);
  std::sort(leaves.begin(), leaves.end());
  const size_t leaf = leaves[leaves.size() / 2].second;
  ASSERT_NE(leaf, 0u);
  const std::string sound = bytes;
  const size_t item =
      static_cast<uint8_t>(bytes[leaf + 2]) | static_cast<size_t>(static_cast<uint8_t>(bytes[leaf + 3])) << 8;
  bytes.replace(leaf + item + ntx::kItemHeaderSize, 8, "ZZZZZZZZ");

  const std::string records = ReadFile(table_path);
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "sound");
    testing::WriteFile(table_path, records);
    testing::WriteFile(path, damaged ? bytes : sound);
    auto t = OpenOk(table_path);
    ASSERT_TRUE(t);
    std::unique_ptr<NtxOrder> index = OpenIndex(*t, path);
    ASSERT_TRUE(index);
    Result<std::unique_ptr<IndexFitCheck>> check = IndexFitCheck::Begin(*t, *index);
    ASSERT_TRUE(check.ok()) << check.status().message();
    // One page at a time: the first steps find nothing yet.
    Result<bool> first = (*check)->Step(1);
    ASSERT_TRUE(first.ok());
    EXPECT_FALSE(*first);
    NtxOrder& order = *index;
    order.SetPendingCheck(std::move(*check),
                          [](const Status& fault) { return "REFUSED " + fault.message(); });
    EXPECT_TRUE(order.check_pending());
    ASSERT_TRUE(t->SetOrder(std::move(index)).ok());
    const std::string table_before = ReadFile(table_path);
    ASSERT_TRUE(t->GoTo(1).ok());
    Status put = t->FieldPut(1, Value::Character("CHANGED"));
    EXPECT_FALSE(order.check_pending());
    if (!damaged) {
      EXPECT_TRUE(put.ok()) << put.message();
      EXPECT_TRUE(order.refusal().ok());
      continue;
    }
    EXPECT_EQ(put.code(), Status::Code::kCorruption);
    EXPECT_EQ(put.message().rfind("REFUSED " + path + ": page at offset " + std::to_string(leaf), 0), 0u)
        << put.message();
    EXPECT_EQ(ReadFile(table_path), table_before);
    EXPECT_EQ(ReadFile(path), bytes);
    // Every later change too, and the check's own step.
    EXPECT_EQ(t->Delete().code(), Status::Code::kCorruption);
    EXPECT_EQ(order.CheckStep(10).status().message(), put.message());
  }
}

// Stepped, the check reads a bounded part of the tree each time, up to
// the whole of it.
TEST(IndexFit, EachStepReadsABoundedPartOfTheTree) {
  const std::string dir = testing::ScratchDir();
  DbfBuilder builder({{"NAME", 'C', 8}});
  for (int i = 0; i < 3000; ++i) builder.Row({"N" + std::to_string((i * 7919) % 3000)});
  const std::string table_path = builder.WriteTo(dir, "many");
  BuildIndex(table_path, "many", "NAME");
  auto t = OpenOk(table_path, OpenMode::kReadOnly);
  ASSERT_TRUE(t);
  std::unique_ptr<NtxOrder> index = OpenIndex(*t, dir + "/many.ntx");
  ASSERT_TRUE(index);
  Result<std::unique_ptr<IndexFitCheck>> check = IndexFitCheck::Begin(*t, *index);
  ASSERT_TRUE(check.ok());
  int steps = 0;
  for (;;) {
    Result<bool> done = (*check)->Step(4);
    ASSERT_TRUE(done.ok()) << done.status().message();
    ++steps;
    if (*done) break;
    ASSERT_LT(steps, 1000);
  }
  Result<ntx::VerifyReport> whole = index->tree().Verify(false);
  ASSERT_TRUE(whole.ok());
  EXPECT_GE(static_cast<uint64_t>(steps), whole->pages / 4);
  EXPECT_GT(steps, 3);
}

TEST(IndexFit, TheFixtureIndexFitsItsTable) {
  const std::string fixtures = testing::FixturesDir() + "/dbd-xbase";
  auto t = OpenOk(fixtures + "/ntx-char.dbf", OpenMode::kReadOnly);
  ASSERT_TRUE(t);
  Result<std::unique_ptr<NtxOrder>> index = NtxOrder::Open(*t, fixtures + "/ntx-char.ntx");
  ASSERT_TRUE(index.ok()) << index.status().message();
  Status fits = CheckIndexFits(*t, **index);
  EXPECT_TRUE(fits.ok()) << fits.message();
}

}  // namespace
}  // namespace quillon
