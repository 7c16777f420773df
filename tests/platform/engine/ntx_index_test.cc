// NTX indexes over real tables: creation, the controlling order, upkeep on
// record writes and appends, other stations, failures, and agreement with
// an independent reader (Perl's XBase::Index through ntx-walk).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "platform/engine/dbf_header.h"
#include "platform/engine/expr/expression.h"
#include "platform/engine/ntx/create_index.h"
#include "platform/engine/ntx/ntx_order.h"
#include "platform/engine/temporary_names.h"
#include "platform/table_engine.h"
#include "support/expect_ok.h"
#include "support/faulty_env.h"
#include "support/file_bytes.h"
#include "support/forwarding_env.h"
#include "support/forwarding_file.h"
#include "support/table_builder.h"
#include "support/test_paths.h"
#include "support/test_seed.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using testing::DbfBuilder;
using testing::FieldDefinition;
using testing::OpenOk;
using testing::ReadFile;

// When compiling fails, the test is marked failed and an evaluator yielding Undefined is returned,
// so the caller still builds a request and the test goes on.
Evaluator CompileOk(Table& table, const std::string& text) {
  Result<Evaluator> e = Compile(table, text);
  EXPECT_TRUE(e.ok()) << text << ": " << e.status().message();
  return e.ok() ? *e : Evaluator::Constant(Value::Undefined());
}

IndexBuildRequest IndexRequest(Table& table, const std::string& name, const std::string& key,
                               const std::string& for_text = "", const std::string& while_text = "",
                               bool unique = false) {
  IndexBuildRequest request;
  request.file_name = name;
  request.key_text = key;
  request.key = CompileOk(table, key);
  // An empty FOR is recorded as the text .t. with no compiled condition, and an empty WHILE leaves
  // the while condition unset.
  request.for_text = for_text.empty() ? ".t." : for_text;
  if (!for_text.empty()) request.for_condition = CompileOk(table, for_text);
  if (!while_text.empty()) request.while_condition = CompileOk(table, while_text);
  request.unique = unique;
  return request;
}

// Record numbers in the controlling order, top to bottom, by single skips.
std::vector<uint32_t> Forward(Table& t) {
  std::vector<uint32_t> out;
  // EXPECT_OK in the loop header checks GoTop once and every Skip. The loop ends when a skip
  // passes the last key and sets Eof.
  for (EXPECT_OK(t.GoTop()); !t.Eof(); EXPECT_OK(t.Skip(1))) out.push_back(t.RecNo());
  return out;
}

// Numbers are collected bottom to top by skips of -1, and each one goes to the front, so on a
// sound order the result equals Forward's. A skip that fails or moves 0 records, as at the top,
// ends the loop.
std::vector<uint32_t> Backward(Table& t) {
  std::vector<uint32_t> out;
  EXPECT_OK(t.GoBottom());
  while (!t.Eof()) {
    out.insert(out.begin(), t.RecNo());
    Result<int64_t> moved = t.Skip(-1);
    EXPECT_TRUE(moved.ok()) << moved.status().message();
    if (!moved.ok() || *moved == 0) break;
  }
  return out;
}

// "recno<TAB>key" lines of an index, by our reader and by ntx-walk.
std::string OurWalk(const std::string& path) {
  auto file = Env::Default()->Open(path, false);
  EXPECT_TRUE(file.ok()) << file.status().message();
  if (!file.ok()) return "";
  // NtxTree reads the index file apart from any table, and Walk hands over each key with its
  // record number in index order.
  auto tree = ntx::NtxTree::Open(std::move(*file), path);
  EXPECT_TRUE(tree.ok()) << tree.status().message();
  if (!tree.ok()) return "";
  std::string out;
  Status s = (*tree)->Walk([&](std::string_view key, uint32_t recno) {
    out += std::to_string(recno) + "\t" + std::string(key) + "\n";
  });
  EXPECT_TRUE(s.ok()) << s.message();
  return out;
}

std::string PerlWalk(const std::string& path) {
  // The tool's error output is merged into its output, so a nonzero exit shows the errors in the
  // failure message.
  std::string command = quillon::testing::ToolsDir() + "/ntx-walk '" + path + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_TRUE(pipe);
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << out;
  return out;
}

void ExpectValidTree(Table& t) {
  auto* order = dynamic_cast<NtxOrder*>(t.order());
  ASSERT_TRUE(order);
  // Verify(true) must succeed on the table's controlling order, and that order must be an
  // NtxOrder.
  Result<ntx::VerifyReport> report = order->tree().Verify(true);
  EXPECT_TRUE(report.ok()) << report.status().message();
}

std::string NamesTable(const std::string& dir) {
  // Six records: record 4 (the true flag) is deleted, record 3 has a blank date, and ADAMS appears
  // at records 2, 4 and 6.
  DbfBuilder b({{"NAME", 'C', 8}, {"AMOUNT", 'N', 7, 2}, {"DUE", 'D', 8}, {"OK", 'L', 1}});
  b.Row({"SMITH", "12.50", "20240131", "T"})
      .Row({"ADAMS", "-3.00", "20231201", "F"})
      .Row({"JONES", "0.00", "", "T"})
      .Row({"ADAMS", "-12.50", "20240101", "T"}, true)
      .Row({"BAKER", "7.25", "19991231", "F"})
      .Row({"ADAMS", "100.00", "20240131", "T"});
  return b.WriteTo(dir, "names");
}

TEST(NtxIndex, CreatesTheControllingOrderInKeyOrder) {
  std::string dir = quillon::testing::ScratchDir();
  auto t = OpenOk(NamesTable(dir));
  ASSERT_TRUE(t);
  Status s = CreateIndex(*t, IndexRequest(*t, "BYNAME", "NAME"));
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_TRUE(fs::exists(dir + "/BYNAME.ntx"));
  // CreateIndex makes the new index the controlling order and leaves the pointer at its top.
  EXPECT_EQ(t->IndexKey(), "NAME");
  // Equal keys come by record number; the deleted record stays in.
  EXPECT_EQ(t->RecNo(), 2u);
  EXPECT_EQ(Forward(*t), (std::vector<uint32_t>{2, 4, 6, 5, 3, 1}));
  EXPECT_EQ(Backward(*t), (std::vector<uint32_t>{2, 4, 6, 5, 3, 1}));
  // Go to stays physical; skipping goes on in key order from there.
  EXPECT_OK(t->GoTo(5));
  EXPECT_EQ(t->RecNo(), 5u);
  EXPECT_OK(t->Skip(1));
  EXPECT_EQ(t->RecNo(), 3u);
  // From JONES (3), two steps back pass BAKER (5) and land on ADAMS record 6.
  EXPECT_OK(t->Skip(-2));
  EXPECT_EQ(t->RecNo(), 6u);
  EXPECT_OK(t->GoBottom());
  // A skip past the last key sets Eof.
  EXPECT_OK(t->Skip(1));
  EXPECT_TRUE(t->Eof());
  ExpectValidTree(*t);
  EXPECT_EQ(OurWalk(dir + "/BYNAME.ntx"), PerlWalk(dir + "/BYNAME.ntx"));
  EXPECT_EQ(OurWalk(dir + "/BYNAME.ntx"),
            "2\tADAMS   \n4\tADAMS   \n6\tADAMS   \n5\tBAKER   \n3\tJONES   \n1\tSMITH   \n");
}

TEST(NtxIndex, FileNamesGetTheExtensionAndTheTablesFolder) {
  struct Case {
    const char* table;
    const char* name;
    const char* path;
  };
  const Case cases[] = {
      {"/data/cust.dbf", "BYNAME", "/data/BYNAME.ntx"},
      {"/data/cust.dbf", "  BYNAME  ", "/data/BYNAME.ntx"},
      {"/data/cust.dbf", "by.idx", "/data/by.idx"},
      {"/data/cust.dbf", "/tmp/x/BYNAME", "/tmp/x/BYNAME.ntx"},
      {"cust.dbf", "BYNAME", "BYNAME.ntx"},
  };
  // The name is trimmed, and .ntx is added only when no extension is given. A name with a folder
  // keeps that folder; otherwise the table's folder is used, which is none for a bare table name.
  for (const Case& c : cases) EXPECT_EQ(IndexPathFor(c.table, c.name), c.path) << c.name;
}

TEST(NtxIndex, AnEmptyTableGetsAnEmptyIndexThatGrowsWithAppends) {
  std::string dir = quillon::testing::ScratchDir();
  auto t = OpenOk(DbfBuilder({{"NAME", 'C', 8}}).WriteTo(dir, "empty"));
  ASSERT_TRUE(t);
  ASSERT_TRUE(CreateIndex(*t, IndexRequest(*t, "e", "UPPER(NAME)")).ok());
  // 2048 bytes is the header page plus one empty root page.
  EXPECT_EQ(ReadFile(dir + "/e.ntx").size(), 2048u);
  EXPECT_EQ(PerlWalk(dir + "/e.ntx"), "");
  EXPECT_TRUE(t->Eof());
  for (const char* name : {"delta", "alpha", "charlie", "bravo"}) {
    ASSERT_TRUE(t->AppendBlank().ok());
    ASSERT_TRUE(t->FieldPut(1, Value::Character(name)).ok());
  }
  // With UPPER(NAME) the order is alpha (2), bravo (4), charlie (3), delta (1); each key is
  // upper-cased and padded to the field's 8 characters.
  EXPECT_EQ(Forward(*t), (std::vector<uint32_t>{2, 4, 3, 1}));
  EXPECT_EQ(OurWalk(dir + "/e.ntx"), "2\tALPHA   \n4\tBRAVO   \n3\tCHARLIE \n1\tDELTA   \n");
  EXPECT_EQ(OurWalk(dir + "/e.ntx"), PerlWalk(dir + "/e.ntx"));
}

TEST(NtxIndex, NumericDateAndLogicalKeysSortByValue) {
  std::string dir = quillon::testing::ScratchDir();
  auto t = OpenOk(NamesTable(dir));
  ASSERT_TRUE(t);
  ASSERT_TRUE(CreateIndex(*t, IndexRequest(*t, "amount", "AMOUNT")).ok());
  // By record the amounts are 12.50, -3.00, 0.00, -12.50, 7.25 and 100.00, so the most negative,
  // record 4, comes first. Positive keys are zero-padded text of the field's width, and negative
  // ones are stored as other text that sorts before them.
  EXPECT_EQ(Forward(*t), (std::vector<uint32_t>{4, 2, 3, 5, 1, 6}));
  EXPECT_EQ(OurWalk(dir + "/amount.ntx"),
            "4\t,,+*.',\n2\t,,,).,,\n3\t0000.00\n5\t0007.25\n1\t0012.50\n6\t0100.00\n");
  EXPECT_EQ(OurWalk(dir + "/amount.ntx"), PerlWalk(dir + "/amount.ntx"));
  ASSERT_TRUE(CreateIndex(*t, IndexRequest(*t, "due", "DUE")).ok());
  // The blank date of record 3 sorts first, and records 1 and 6, both due 20240131, keep
  // record-number order.
  EXPECT_EQ(Forward(*t), (std::vector<uint32_t>{3, 5, 2, 4, 1, 6}));
  ASSERT_TRUE(CreateIndex(*t, IndexRequest(*t, "mixed", "DTOS(DUE)+STR(AMOUNT,8,2)")).ok());
  EXPECT_EQ(Forward(*t), (std::vector<uint32_t>{3, 5, 2, 4, 1, 6}));
  ASSERT_TRUE(CreateIndex(*t, IndexRequest(*t, "ok", "OK")).ok());
  // False keys (records 2 and 5) come before true ones.
  EXPECT_EQ(Forward(*t), (std::vector<uint32_t>{2, 5, 1, 3, 4, 6}));
}

TEST(NtxIndex, UniqueForAndWhile) {
  std::string dir = quillon::testing::ScratchDir();
  auto t = OpenOk(NamesTable(dir));
  ASSERT_TRUE(t);
  ASSERT_TRUE(CreateIndex(*t, IndexRequest(*t, "u", "NAME", "", "", true)).ok());
  // Only the first record of each name is kept, so ADAMS appears once, as record 2.
  EXPECT_EQ(Forward(*t), (std::vector<uint32_t>{2, 5, 3, 1}));
  // Byte 278 of the header is the unique flag.
  ASSERT_TRUE(ReadFile(dir + "/u.ntx")[278] == 1);

  ASSERT_TRUE(CreateIndex(*t, IndexRequest(*t, "f", "NAME", "AMOUNT > 0")).ok());
  // AMOUNT > 0 admits only records 1, 5 and 6, which sort as ADAMS (6), BAKER (5), SMITH (1).
  EXPECT_EQ(Forward(*t), (std::vector<uint32_t>{6, 5, 1}));
  // The condition is stored; the signature stays plain so that readers
  // which know only the plain signature still read the file.
  std::string bytes = ReadFile(dir + "/f.ntx");
  EXPECT_EQ(bytes[0], 6);
  EXPECT_EQ(std::string(bytes.c_str() + 282), "AMOUNT > 0");
  // A blank FOR (".t.") stores no condition.
  ASSERT_TRUE(CreateIndex(*t, IndexRequest(*t, "all", "NAME")).ok());
  bytes = ReadFile(dir + "/all.ntx");
  EXPECT_EQ(bytes[0], 6);
  // Byte 282, where the FOR text starts, is zero here.
  EXPECT_EQ(bytes[282], 0);

  // WHILE ends the scan (in record-number order) at its first failure.
  ASSERT_TRUE(CreateIndex(*t, IndexRequest(*t, "w", "DUE", "", "AMOUNT < 50")).ok());
  // Record 6 (100.00) is the first to fail AMOUNT < 50, so only records 1 to 5 are indexed,
  // ordered by DUE.
  EXPECT_EQ(Forward(*t), (std::vector<uint32_t>{3, 5, 2, 4, 1}));
}

TEST(NtxIndex, RecordWritesAndAppendsKeepTheIndexTrue) {
  std::string dir = quillon::testing::ScratchDir();
  auto t = OpenOk(NamesTable(dir));
  ASSERT_TRUE(t);
  // The FOR keeps a deleted record only while its amount is negative, so edits to AMOUNT move a
  // deleted record into and out of the index.
  IndexBuildRequest request = IndexRequest(*t, "names", "NAME+STR(AMOUNT,7,2)", "!DELETED() .OR. AMOUNT < 0");
  // Two keys per page forces frequent splits and a deep tree from only a few records.
  request.max_keys = 2;
  ASSERT_TRUE(CreateIndex(*t, request).ok());
  const std::string ntx = dir + "/names.ntx";
  std::mt19937 random(quillon::testing::TestSeed(11));
  const char* names[] = {"ADAMS", "BAKER", "COOK", "DAVIS", "EVANS", "ADAMS", "ZED"};
  // Every fourth step appends, and the others go to a random existing record. Every third step
  // writes a name from the list; the rest write an amount from -50.0 to 149.9 in steps of 0.1.
  for (int step = 0; step < 120; ++step) {
    if (step % 4 == 0) {
      ASSERT_TRUE(t->AppendBlank().ok());
    } else {
      // A remainder of a division by the 32-bit count fits in 32 bits.
      EXPECT_OK(t->GoTo(1 + static_cast<uint32_t>(random() % t->RecCount())));
    }
    uint32_t recno = t->RecNo();
    if (step % 3 == 0) {
      ASSERT_TRUE(t->FieldPut(1, Value::Character(names[random() % 7])).ok());
    } else {
      ASSERT_TRUE(t->FieldPut(2, Value::Numeric(static_cast<int>(random() % 2000) / 10.0 - 50, 7, 2)).ok());
    }
    // A write must leave the pointer on the same record, even though that record's key moved in
    // the order.
    ASSERT_EQ(t->RecNo(), recno);
    // The tree is verified after every single write.
    ExpectValidTree(*t);
    // Every tenth step releases all locks, so writes run both with locks held from earlier steps
    // and without them.
    if (step % 10 == 0) t->UnlockAll();
  }
  // Expected: the records by (key, number), as the FOR condition admits them.
  std::multimap<std::string, uint32_t> model;
  for (uint32_t r = 1; r <= t->RecCount(); ++r) {
    EXPECT_OK(t->GoTo(r));
    std::string name = t->FieldGet(1).text;
    double amount = t->FieldGet(2).number;
    // This applies the index's FOR by hand. The key is the padded name followed by the amount as
    // the same 7-wide, 2-decimal text.
    if (!t->Deleted() || amount < 0) model.emplace(name + NumberText(amount, 7, 2), r);
  }
  std::vector<uint32_t> expected;
  // A multimap keeps equal keys in insertion order, here ascending record number, which matches
  // the index's order for ties.
  for (auto& [key, r] : model) expected.push_back(r);
  EXPECT_EQ(Forward(*t), expected);
  EXPECT_EQ(Backward(*t), expected);
  EXPECT_EQ(OurWalk(ntx), PerlWalk(ntx));
}

// Another program garbles the root page of an index in use: every move
// through it says so, and so does a record pass, instead of an empty table.
TEST(NtxIndex, MovesThroughADamagedIndexReportTheDamage) {
  std::string dir = quillon::testing::ScratchDir();
  auto t = OpenOk(NamesTable(dir));
  ASSERT_TRUE(t);
  ASSERT_TRUE(CreateIndex(*t, IndexRequest(*t, "names", "NAME")).ok());
  // Releasing the order first lets the file be rewritten and then opened afresh.
  t->ReleaseOrder();
  std::string ntx = dir + "/names.ntx";
  std::string bytes = ReadFile(ntx);
  // The root page is found through the offset stored in the header, and its key count is
  // overwritten.
  PutU16(bytes, ReadU32(bytes, ntx::kRootOffset), 0xFFFF);  // more keys than a page holds
  quillon::testing::WriteFile(ntx, bytes);
  auto order = NtxOrder::Open(*t, ntx);
  // Opening still succeeds; the damage shows only when a move reads the root.
  ASSERT_TRUE(order.ok()) << order.status().message();

  Status top = t->SetOrder(std::move(*order));
  EXPECT_EQ(top.code(), Status::Code::kCorruption);
  EXPECT_NE(top.message().find("names.ntx"), std::string::npos) << top.message();
  // After the failed SetOrder the table stands at Eof.
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(t->GoTop().code(), Status::Code::kCorruption);
  EXPECT_EQ(t->GoBottom().code(), Status::Code::kCorruption);
  EXPECT_EQ(t->Skip(-1).status().code(), Status::Code::kCorruption);
  ASSERT_TRUE(t->GoTo(2).ok());  // record numbers need no index
  EXPECT_EQ(t->Skip(1).status().code(), Status::Code::kCorruption);
  EXPECT_EQ(t->RecNo(), 2u);  // left where the move stopped

  int visited = 0;
  // A pass over all records starts with a move to the top, which fails before any record is
  // visited.
  Status pass = EvaluateRecords(*t, PassScope{}, [&](Table&) {
    ++visited;
    return Status::Ok();
  });
  EXPECT_EQ(pass.code(), Status::Code::kCorruption);
  EXPECT_EQ(visited, 0);
  PassScope rest;
  rest.rest = true;
  ASSERT_TRUE(t->GoTo(1).ok());
  // A REST pass starts where the pointer stands, so no top move comes before the first record.
  pass = EvaluateRecords(*t, rest, [&](Table&) {
    ++visited;
    return Status::Ok();
  });
  EXPECT_EQ(pass.code(), Status::Code::kCorruption);
  EXPECT_EQ(visited, 1);  // the record it stood on, then the skip failed
}

TEST(NtxIndex, AnotherStationsChangesAreSeenAndTheIndexLockIsHonoured) {
  std::string dir = quillon::testing::ScratchDir();
  std::string path = NamesTable(dir);
  auto a = OpenOk(path);
  ASSERT_TRUE(a);
  ASSERT_TRUE(CreateIndex(*a, IndexRequest(*a, "names", "NAME")).ok());
  // b is a second open of the same table file and plays the other station.
  auto b = OpenOk(path);
  ASSERT_TRUE(b);
  auto order = NtxOrder::Open(*b, dir + "/names.ntx");
  ASSERT_TRUE(order.ok()) << order.status().message();
  EXPECT_OK(b->SetOrder(std::move(*order)));
  // Station A renames SMITH to AARON: B's next top is record 1.
  EXPECT_OK(a->GoTo(1));
  // A's write is made under a record lock, and all of A's locks are released before B looks.
  ASSERT_TRUE(a->LockRecord().ok());
  ASSERT_TRUE(a->FieldPut(1, Value::Character("AARON")).ok());
  a->UnlockAll();
  EXPECT_OK(b->GoTop());
  EXPECT_EQ(b->RecNo(), 1u);
  // AARON now sorts first, and the other records keep their earlier order.
  EXPECT_EQ(Forward(*b), (std::vector<uint32_t>{1, 2, 4, 6, 5, 3}));

  // While B holds the index lock, A's write is refused and changes nothing.
  auto* b_order = dynamic_cast<NtxOrder*>(b->order());
  ASSERT_TRUE(b_order->tree().Hold().ok());
  auto* a_order = dynamic_cast<NtxOrder*>(a->order());
  // A waits at most 30 ms for the index lock that B holds.
  a_order->tree().set_lock_wait_ms(30);
  EXPECT_OK(a->GoTo(3));
  Status refused = a->FieldPut(1, Value::Character("ZORRO"));
  EXPECT_FALSE(refused.ok());
  // The refused write left the field's old padded value.
  EXPECT_EQ(a->FieldGet(1).text, "JONES   ");
  b_order->tree().Release();
  ASSERT_TRUE(a->FieldPut(1, Value::Character("ZORRO")).ok());
  // ZORRO sorts last, and B sees this without reopening anything.
  EXPECT_EQ(Forward(*b).back(), 3u);
  ExpectValidTree(*b);
}

TEST(NtxIndex, BadNamesAndKeysAreRefusedAndLeaveNothing) {
  std::string dir = quillon::testing::ScratchDir();
  std::string path = NamesTable(dir);
  std::string table_bytes = ReadFile(path);
  auto t = OpenOk(path);
  ASSERT_TRUE(t);
  ASSERT_TRUE(CreateIndex(*t, IndexRequest(*t, "first", "NAME")).ok());
  // Over the table itself.
  Status s = CreateIndex(*t, IndexRequest(*t, "names.dbf", "NAME"));
  EXPECT_EQ(s.code(), Status::Code::kInvalidArgument) << s.message();
  // A folder that does not exist.
  s = CreateIndex(*t, IndexRequest(*t, dir + "/missing/x", "NAME"));
  EXPECT_EQ(s.code(), Status::Code::kIOError) << s.message();
  // The message names the full path with .ntx added.
  EXPECT_NE(s.message().find("missing/x.ntx"), std::string::npos) << s.message();
  // A key longer than 250 characters.
  s = CreateIndex(*t, IndexRequest(*t, "long", "REPLICATE(NAME, 40)"));
  // NAME is 8 characters, so REPLICATE 40 times gives 320-character keys.
  EXPECT_EQ(s.code(), Status::Code::kInvalidArgument) << s.message();
  // None of the refusals touched the table, changed the order built from first, or left a file
  // behind.
  EXPECT_EQ(ReadFile(path), table_bytes);
  EXPECT_EQ(t->IndexKey(), "NAME");
  std::set<std::string> files;
  for (auto& entry : fs::directory_iterator(dir)) files.insert(entry.path().filename().string());
  EXPECT_EQ(files, (std::set<std::string>{"names.dbf", "first.ntx"}));
}

// An environment whose writes fail once a number of bytes went out, as on
// a full disk.
class FullDiskEnv final : public testing::ForwardingEnv {
 public:
  // room is the number of bytes that all files opened through this environment may still write
  // between them.
  explicit FullDiskEnv(uint64_t room) : room_(room) {}

 protected:
  // Files opened for reading (the table) never write, so every file counts.
  std::unique_ptr<File> WrapFile(std::unique_ptr<File> file) override {
    return std::make_unique<Limited>(std::move(file), &room_);
  }

 private:
  class Limited final : public testing::ForwardingFile {
   public:
    Limited(std::unique_ptr<File> inner, uint64_t* room) : ForwardingFile(std::move(inner)), room_(room) {}
    Status WriteAt(uint64_t offset, std::string_view bytes) override {
      // A write larger than what is left is refused whole and writes nothing. A write that fits is
      // forwarded and subtracted.
      if (bytes.size() > *room_) return Status::IOError("cannot write: No space left on device");
      *room_ -= bytes.size();
      return inner().WriteAt(offset, bytes);
    }

   private:
    // This points at the environment's room_, so the environment must outlive every file it wraps.
    uint64_t* room_;
  };
  uint64_t room_;
};

// A full disk (at the first byte, in the sort's run files, in the index)
// or a refused rename, building in memory and through run files: the
// build fails clearly, no file is left behind, an older index under the
// name and the table keep their bytes, and the table has no order.
TEST(NtxIndex, AFullDiskOrARefusedRenameLeavesEveryFileAsItWas) {
  std::string dir = quillon::testing::ScratchDir();
  DbfBuilder b({{"CODE", 'C', 12}});
  // 7 and 3000 share no factor, so i·7 mod 3000 yields each of K0 to K2999 exactly once, in
  // scrambled order.
  for (int i = 0; i < 3000; ++i) b.Row({"K" + std::to_string(i * 7 % 3000)});
  std::string table_path = b.WriteTo(dir, "codes");
  // An older file sits under the target name, and every failed build must leave it as it is.
  quillon::testing::WriteFile(dir + "/codes.ntx", "older index");
  const std::string table_bytes = ReadFile(table_path);
  auto t = OpenOk(table_path);
  ASSERT_TRUE(t);
  auto expect_unchanged = [&](const std::string& what) {
    std::set<std::string> files;
    for (auto& entry : fs::directory_iterator(dir)) files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"codes.dbf", "codes.ntx"})) << what;
    EXPECT_EQ(ReadFile(dir + "/codes.ntx"), "older index") << what;
    EXPECT_EQ(ReadFile(table_path), table_bytes) << what;
    EXPECT_EQ(t->order(), nullptr) << what;
  };
  // A 64 MiB budget builds in memory, while 4096 bytes forces the sort into run files.
  for (size_t budget : {size_t{64} << 20, size_t{4096}}) {
    // Room 0 fails at the very first write; the larger rooms let the build get further before a
    // write is refused.
    for (uint64_t room : {uint64_t{0}, uint64_t{5000}, uint64_t{40000}}) {
      std::string what = "room " + std::to_string(room) + ", budget " + std::to_string(budget);
      // A fresh environment per case, so each build starts with its whole room.
      FullDiskEnv env(room);
      IndexBuildRequest request = IndexRequest(*t, "codes", "CODE");
      request.memory_budget = budget;
      Status s = CreateIndex(*t, request, &env);
      EXPECT_EQ(s.code(), Status::Code::kIOError) << what;
      EXPECT_NE(s.message().find("No space left"), std::string::npos) << s.message();
      EXPECT_NE(s.message().find(dir + "/codes.ntx"), std::string::npos) << s.message();
      expect_unchanged(what);
    }
    // fail_renames makes the environment refuse renames.
    testing::FaultyEnv env;
    env.fail_renames = true;
    IndexBuildRequest request = IndexRequest(*t, "codes", "CODE");
    request.memory_budget = budget;
    Status s = CreateIndex(*t, request, &env);
    EXPECT_EQ(s.code(), Status::Code::kIOError) << s.message();
    EXPECT_NE(s.message().find(dir + "/codes.ntx"), std::string::npos) << s.message();
    expect_unchanged("refused rename, budget " + std::to_string(budget));
  }
  // With room enough, the same build through run files succeeds.
  IndexBuildRequest request = IndexRequest(*t, "codes", "CODE");
  request.memory_budget = 4096;
  // The same small budget with the default environment succeeds.
  ASSERT_TRUE(CreateIndex(*t, request).ok());
  ExpectValidTree(*t);
  EXPECT_EQ(OurWalk(dir + "/codes.ntx"), PerlWalk(dir + "/codes.ntx"));
}

// The sort's run files are new files like the index: links planted at
// their names are passed over, never written through, and runs a killed
// build left are removed.
TEST(NtxIndex, SortRunsPassOverPlantedLinksAndClearAKilledBuildsRuns) {
  std::string dir = quillon::testing::ScratchDir();
  DbfBuilder b({{"CODE", 'C', 12}});
  for (int i = 0; i < 3000; ++i) b.Row({"K" + std::to_string(i * 7 % 3000)});
  std::string table_path = b.WriteTo(dir, "codes");
  const std::string bait = dir + "/bait";
  quillon::testing::WriteFile(bait, "bait");
  // TemporaryName derives run-file names from this stem; the killed run's name below shows that
  // the host and process id are part of it.
  const std::string stem = dir + "/quillon-sort";
  for (int serial = 0; serial < 4; ++serial)
    ASSERT_EQ(::symlink(bait.c_str(), TemporaryName(stem, serial).c_str()), 0);
  // The child creates run 0 under its own process id and exits without removing it. O_EXCL makes
  // the open fail if anything already exists at that name.
  const pid_t child = ::fork();
  if (child == 0)
    _exit(::open(TemporaryName(stem, 0).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644) >= 0 ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Exit status 0 means the child created its file.
  ASSERT_EQ(status, 0);
  const std::string killed_run =
      ".quillon-sort." + TemporaryNameHost() + "." + std::to_string(child) + ".0.tmp";
  ASSERT_TRUE(fs::exists(dir + "/" + killed_run));

  auto t = OpenOk(table_path);
  ASSERT_TRUE(t);
  IndexBuildRequest request = IndexRequest(*t, "codes", "CODE");
  request.memory_budget = 4096;  // many runs
  ASSERT_TRUE(CreateIndex(*t, request).ok());
  ExpectValidTree(*t);
  // The bait keeps its bytes, so no write went through a link.
  EXPECT_EQ(ReadFile(bait), "bait");
  // The build removed the run left by the dead process.
  EXPECT_FALSE(fs::exists(dir + "/" + killed_run));
  std::set<std::string> files;
  for (auto& entry : fs::directory_iterator(dir)) {
    // Links are left out of the listing, whether or not the build removed them.
    if (!fs::is_symlink(entry.symlink_status())) files.insert(entry.path().filename().string());
  }
  EXPECT_EQ(files, (std::set<std::string>{"bait", "codes.dbf", "codes.ntx"}));
}

TEST(NtxIndex, FixturesWalkInTheSameOrderAsAnIndependentReader) {
  // Two fixture indexes written by other programs must walk exactly as the Perl reader walks them.
  for (const char* name : {"/dbd-xbase/ntx-char.ntx", "/vkdbf/Test.ntx"}) {
    std::string path = quillon::testing::FixturesDir() + name;
    std::string ours = OurWalk(path);
    EXPECT_FALSE(ours.empty()) << name;
    EXPECT_EQ(ours, PerlWalk(path)) << name;
  }
  // The character fixture as the order of its table, read-only.
  auto t = OpenOk(quillon::testing::FixturesDir() + "/dbd-xbase/ntx-char.dbf", OpenMode::kReadOnly);
  ASSERT_TRUE(t);
  auto order = NtxOrder::Open(*t, quillon::testing::FixturesDir() + "/dbd-xbase/ntx-char.ntx");
  ASSERT_TRUE(order.ok()) << order.status().message();
  // Verify(false) must succeed before the order is set on the table.
  Result<ntx::VerifyReport> report = (*order)->tree().Verify(false);
  ASSERT_TRUE(report.ok()) << report.status().message();
  EXPECT_OK(t->SetOrder(std::move(*order)));
  std::string walked;
  for (EXPECT_OK(t->GoTop()); !t->Eof(); EXPECT_OK(t->Skip(1)))
    walked += std::to_string(t->RecNo()) + "\t" + t->FieldGet(1).text + "\n";
  EXPECT_EQ(walked, PerlWalk(quillon::testing::FixturesDir() + "/dbd-xbase/ntx-char.ntx"));
}

}  // namespace
}  // namespace quillon
