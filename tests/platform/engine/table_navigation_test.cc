// Reading and moving through a table: values by type, the end position,
// skip rules, go top / bottom, and a controlling order.
#include <gtest/gtest.h>

#include "platform/table_engine.h"
#include "support/expect_ok.h"
#include "support/file_bytes.h"
#include "support/sequence_order.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::DbfBuilder;
using testing::OpenOk;
using testing::SampleFields;
using testing::SkipOk;

// Five records, fields NAME, AMOUNT, PAID, DUE and a memo; record 2 is deleted.
std::string FiveRecordTable(const std::string& dir) { return testing::WritePeopleTable(dir); }

TEST(TableNavigation, OpensOnFirstRecordWithStructure) {
  auto t = OpenOk(FiveRecordTable(testing::ScratchDir()));
  ASSERT_TRUE(t);
  EXPECT_EQ(Table::kDriver, "DbfNtx");
  EXPECT_EQ(t->RecNo(), 1u);
  EXPECT_EQ(t->RecCount(), 5u);
  EXPECT_FALSE(t->Eof());
  EXPECT_FALSE(t->Bof());
  EXPECT_FALSE(t->read_only());
  EXPECT_EQ(t->Alias(), "PEOPLE");
  ASSERT_EQ(t->FieldCount(), 5);
  EXPECT_EQ(t->FieldName(2), "AMOUNT");
  // Field numbers start at 1, so 0 and anything past FieldCount give an empty name.
  EXPECT_EQ(t->FieldName(0), "");
  EXPECT_EQ(t->FieldName(6), "");
  // Lookup ignores case; an empty or unknown name gives 0 and Field(0) gives null.
  EXPECT_EQ(t->FieldPos("amount"), 2);
  EXPECT_EQ(t->FieldPos(""), 0);
  EXPECT_EQ(t->FieldPos("NOPE"), 0);
  EXPECT_EQ(t->Field(0), nullptr);
  EXPECT_EQ(t->TypeOfField(5), FieldType::kMemo);
  EXPECT_EQ(t->FieldLength(2), 8);
  EXPECT_EQ(t->FieldDecimals(2), 2);
  const auto& s = t->Structure();
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[3].name, "DUE");
  EXPECT_EQ(s[3].type, FieldType::kDate);
  // Offsets count the deletion mark first: 1 + NAME 10 + AMOUNT 8 + PAID 1 puts DUE at 20.
  EXPECT_EQ(s[3].offset, 1 + 10 + 8 + 1);
  // A 32-byte file header, one 32-byte descriptor per field and a 1-byte terminator make 193; the
  // record is 1 + 10 + 8 + 1 + 8 + 10 = 38 bytes.
  EXPECT_EQ(t->HeaderSize(), 32u + 5 * 32 + 1);
  EXPECT_EQ(t->RecordSize(), 38u);
  EXPECT_EQ(t->LastUpdate(), *Date::FromYmd(2024, 1, 31));
  EXPECT_EQ(t->version(), 0x83);
  EXPECT_EQ(t->code_page().number, 437);
}

TEST(TableNavigation, TypedValues) {
  auto t = OpenOk(FiveRecordTable(testing::ScratchDir()));
  ASSERT_TRUE(t);
  Value name = t->FieldGet(1);
  EXPECT_EQ(name.type, ValueType::kCharacter);
  // Character values keep the full field width with trailing spaces.
  EXPECT_EQ(name.text, "SMITH     ");  // full width
  Value amount = t->FieldGet(2);
  EXPECT_EQ(amount.type, ValueType::kNumeric);
  EXPECT_DOUBLE_EQ(amount.number, 12.5);
  // NumberText formats to the field's width 8 with its 2 decimals.
  EXPECT_EQ(NumberText(amount), "   12.50");
  EXPECT_EQ(t->FieldGet(3), Value::Logical(true));
  EXPECT_EQ(t->FieldGet(4), Value::OfDate(*Date::FromYmd(2024, 1, 31)));
  Value memo = t->FieldGet(5);
  EXPECT_EQ(memo.type, ValueType::kMemo);
  EXPECT_EQ(memo.text, "Paid by cheque");
  // FieldBytes gives the raw field, here the memo's block number right-aligned in 10 bytes, not
  // the memo text.
  EXPECT_EQ(t->FieldBytes(5), "         1");
  // Field numbers outside 1 to FieldCount read as undefined values rather than failing.
  EXPECT_EQ(t->FieldGet(0).type, ValueType::kUndefined);
  EXPECT_EQ(t->FieldGet(6).type, ValueType::kUndefined);

  EXPECT_OK(t->GoTo(2));
  EXPECT_TRUE(t->Deleted());
  EXPECT_DOUBLE_EQ(t->FieldGet(2).number, -3);
  EXPECT_EQ(t->FieldGet(3), Value::Logical(false));
  EXPECT_TRUE(t->FieldGet(4).date.empty());
  EXPECT_EQ(t->FieldGet(5).text, "");

  // A blank numeric field reads as 0 but still carries the field width 8.
  EXPECT_OK(t->GoTo(3));  // blank number, zeros date, blank logical
  EXPECT_FALSE(t->Deleted());
  EXPECT_EQ(t->FieldGet(2).number, 0);
  EXPECT_EQ(t->FieldGet(2).width, 8);
  EXPECT_TRUE(t->FieldGet(4).date.empty());
  EXPECT_EQ(t->FieldGet(3), Value::Logical(false));

  EXPECT_OK(t->GoTo(4));
  // A lowercase 'y' in a logical field reads as true.
  EXPECT_EQ(t->FieldGet(3), Value::Logical(true));  // 'y'
  EXPECT_EQ(t->FieldGet(5).text, "second memo");
}

TEST(TableNavigation, EndPositionHasBlankFields) {
  auto t = OpenOk(FiveRecordTable(testing::ScratchDir()));
  ASSERT_TRUE(t);
  // GoTo 0 or any number past the count lands on the end position, RecNo 6 here, where every field
  // reads blank and nothing is deleted.
  for (uint32_t outside : {0u, 6u, 1000u}) {
    EXPECT_OK(t->GoTo(outside));
    EXPECT_TRUE(t->Eof()) << outside;
    EXPECT_EQ(t->RecNo(), 6u) << outside;
    EXPECT_EQ(t->FieldGet(1).text, std::string(10, ' '));
    EXPECT_EQ(t->FieldGet(2).number, 0);
    EXPECT_TRUE(t->FieldGet(4).date.empty());
    EXPECT_FALSE(t->FieldGet(3).logical);
    EXPECT_EQ(t->FieldGet(5).text, "");
    EXPECT_FALSE(t->Deleted());
  }
}

// One skip: start record, requested n, expected RecNo, count actually moved, and the Eof and Bof
// flags afterwards.
struct SkipCase {
  uint32_t from;  // 6 = end position
  int64_t n;
  uint32_t to;
  int64_t moved;
  bool eof;
  bool bof;
};

TEST(TableNavigation, SkipStopsAtFirstRecordAndEndPosition) {
  auto t = OpenOk(FiveRecordTable(testing::ScratchDir()));
  ASSERT_TRUE(t);
  // Worked cases: from 3, skip 10 moves only 3 to the end position 6; from 6, skip -5 reaches
  // record 1 exactly with Bof false, while -9 also stops at 1 after moving 5 but sets Bof because
  // it asked for more; from 1, skip -1 moves 0 and sets Bof.
  const SkipCase cases[] = {
      {1, 1, 2, 1, false, false},   {1, 4, 5, 4, false, false},  {5, 1, 6, 1, true, false},
      {3, 10, 6, 3, true, false},   {6, 1, 6, 0, true, false},   {6, -1, 5, -1, false, false},
      {6, -5, 1, -5, false, false}, {6, -9, 1, -5, false, true}, {1, -1, 1, 0, false, true},
      {3, -2, 1, -2, false, false}, {3, -7, 1, -2, false, true}, {4, 0, 4, 0, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_OK(t->GoTo(c.from));
    int64_t moved = SkipOk(*t, c.n);
    EXPECT_EQ(t->RecNo(), c.to) << "from " << c.from << " skip " << c.n;
    EXPECT_EQ(moved, c.moved) << "from " << c.from << " skip " << c.n;
    EXPECT_EQ(t->Eof(), c.eof) << "from " << c.from << " skip " << c.n;
    EXPECT_EQ(t->Bof(), c.bof) << "from " << c.from << " skip " << c.n;
  }
}

TEST(TableNavigation, SequentialPassSeesEveryRecordOnce) {
  // A 300-wide text field makes each record 308 bytes, so 1000 records span many read-ahead blocks
  // and the pass crosses block boundaries.
  std::vector<testing::FieldDefinition> fields = {{"N", 'N', 7, 0}, {"T", 'C', 300, 0}};
  DbfBuilder b(fields);
  for (int i = 1; i <= 1000; ++i) b.Row({std::to_string(i), "row " + std::to_string(i)});
  auto t = OpenOk(b.WriteTo(testing::ScratchDir(), "many"));
  ASSERT_TRUE(t);
  int seen = 0;
  for (EXPECT_OK(t->GoTop()); !t->Eof(); EXPECT_OK(t->Skip())) {
    ++seen;
    ASSERT_EQ(t->FieldGet(1).number, seen);
    ASSERT_EQ(t->RecNo(), static_cast<uint32_t>(seen));
  }
  EXPECT_EQ(seen, 1000);
  // The backward pass ends when a skip before record 1 sets Bof, leaving RecNo at 1 and seen at 0.
  for (EXPECT_OK(t->GoBottom()); !t->Bof(); EXPECT_OK(t->Skip(-1))) {
    ASSERT_EQ(t->FieldGet(1).number, seen);
    --seen;
  }
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(t->RecNo(), 1u);
}

TEST(TableNavigation, ReadRecordsGivesRawBlocksWithoutMoving) {
  std::string dir = testing::ScratchDir();
  DbfBuilder b({{"N", 'N', 4, 0}});
  // The second argument marks row 3 deleted, so its raw bytes start with '*'.
  for (int i = 1; i <= 10; ++i) b.Row({std::to_string(i)}, i == 3);
  std::string path = b.WriteTo(dir, "ten");
  auto t = OpenOk(path);
  ASSERT_TRUE(t);
  EXPECT_OK(t->GoTo(2));
  std::string bytes;
  // ReadRecords(first, count, out) fills out with raw records back to back and returns how many it
  // read; records 3 to 6 are 5 bytes each (mark plus 4 digits), 20 bytes in all.
  Result<uint32_t> got = t->ReadRecords(3, 4, bytes);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, 4u);
  EXPECT_EQ(bytes, "*   3    4    5    6");
  // Reading blocks leaves the current record where it was.
  EXPECT_EQ(t->RecNo(), 2u);
  // Only records 9 and 10 exist from 9 on, so the count is clipped to 2.
  got = t->ReadRecords(9, 100, bytes);  // the last block is short
  EXPECT_EQ(*got, 2u);
  EXPECT_EQ(bytes, "    9   10");
  // A first record of 0 or past the count reads nothing and clears the output.
  for (uint32_t first : {0u, 11u}) {
    got = t->ReadRecords(first, 5, bytes);
    EXPECT_EQ(*got, 0u) << first;
    EXPECT_EQ(bytes, "") << first;
  }
  // A record another station appends is read once it is there.
  auto other = OpenOk(path);
  ASSERT_TRUE(other && other->AppendBlank().ok());
  ASSERT_TRUE(other->FieldPut(1, Value::Numeric(11, 4, 0)).ok());
  // The first handle reads record 11, which the other handle appended, without being reopened.
  got = t->ReadRecords(11, 5, bytes);
  EXPECT_EQ(*got, 1u);
  EXPECT_EQ(bytes, "   11");
}

TEST(TableNavigation, GoTopAndBottom) {
  auto t = OpenOk(FiveRecordTable(testing::ScratchDir()));
  ASSERT_TRUE(t);
  EXPECT_OK(t->GoBottom());
  EXPECT_EQ(t->RecNo(), 5u);
  EXPECT_FALSE(t->Eof());
  EXPECT_OK(t->GoTop());
  EXPECT_EQ(t->RecNo(), 1u);
}

// With no records, RecNo 1 equals count + 1, so the table is at the end and the beginning at once
// and skips move 0 either way.
TEST(TableNavigation, EmptyTableIsAtEndAndBeginning) {
  auto t = OpenOk(DbfBuilder(SampleFields()).WriteTo(testing::ScratchDir(), "empty"));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->RecCount(), 0u);
  EXPECT_EQ(t->RecNo(), 1u);
  EXPECT_TRUE(t->Eof());
  EXPECT_TRUE(t->Bof());
  EXPECT_OK(t->GoBottom());
  EXPECT_TRUE(t->Eof());
  EXPECT_TRUE(t->Bof());
  EXPECT_EQ(SkipOk(*t, 1), 0);
  EXPECT_EQ(SkipOk(*t, -1), 0);
  EXPECT_TRUE(t->Bof());
  EXPECT_EQ(t->RecNo(), 1u);
}

TEST(TableNavigation, FieldAccessorGetsAndSets) {
  auto t = OpenOk(FiveRecordTable(testing::ScratchDir()));
  ASSERT_TRUE(t);
  std::vector<Status::Code> outcomes;
  // The accessor reads on nullopt and writes otherwise, passing each write's status to the
  // callback; reads report nothing, so only the three writes below appear in outcomes.
  FieldAccessor name = MakeFieldAccessor(*t, "name", [&](const Status& s) { outcomes.push_back(s.code()); });
  EXPECT_EQ(name(std::nullopt).text, "SMITH     ");
  EXPECT_EQ(name(Value::Character("NEW")).text, "NEW");
  EXPECT_EQ(t->FieldGet(1).text, "NEW       ");
  // The numeric write into a character field is refused with kInvalidArgument and the field keeps
  // NEW, though the call still returns a numeric value.
  EXPECT_EQ(name(Value::Numeric(3)).type, ValueType::kNumeric);  // refused, and told so
  EXPECT_EQ(t->FieldGet(1).text, "NEW       ");
  EXPECT_OK(t->GoTo(6));
  // At the end position the write changes nothing yet reports kOk, the third outcome.
  name(Value::Character("NOTHING"));  // does nothing at the end position
  EXPECT_OK(t->GoBottom());
  EXPECT_EQ(t->FieldGet(1).text, "WHITE     ");
  EXPECT_EQ(outcomes, (std::vector<Status::Code>{Status::Code::kOk, Status::Code::kInvalidArgument,
                                                 Status::Code::kOk}));
  FieldAccessor missing =
      MakeFieldAccessor(*t, "NOSUCH", [&](const Status& s) { outcomes.push_back(s.code()); });
  // An unknown field gives undefined for reads and writes and reports nothing, so outcomes stays
  // at 3.
  EXPECT_EQ(missing(std::nullopt).type, ValueType::kUndefined);
  EXPECT_EQ(missing(Value::Character("X")).type, ValueType::kUndefined);
  EXPECT_EQ(outcomes.size(), 3u);
}

TEST(TableNavigation, ControllingOrderDrivesTopBottomAndSkip) {
  auto t = OpenOk(FiveRecordTable(testing::ScratchDir()));
  ASSERT_TRUE(t);
  // The order lists physical records in logical order 2, 4, 3, 1, 5; from record 2, skip 2 goes 2
  // to 4 to 3, and skip -5 from there moves only -2 back to 2 and sets Bof.
  auto order = std::make_unique<testing::SequenceOrder>(std::vector<uint32_t>{2, 4, 3, 1, 5});  // by name
  testing::SequenceOrder* raw = order.get();
  EXPECT_OK(t->GoTo(3));
  EXPECT_OK(t->SetOrder(std::move(order)));
  EXPECT_EQ(t->IndexKey(), "NAME");
  EXPECT_EQ(t->RecNo(), 2u);  // installing goes top
  EXPECT_EQ(SkipOk(*t, 2), 2);
  EXPECT_EQ(t->RecNo(), 3u);
  EXPECT_EQ(SkipOk(*t, -5), -2);
  EXPECT_TRUE(t->Bof());
  EXPECT_EQ(t->RecNo(), 2u);
  EXPECT_OK(t->GoBottom());
  EXPECT_EQ(t->RecNo(), 5u);
  EXPECT_EQ(SkipOk(*t, 1), 1);
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(SkipOk(*t, -1), -1);
  EXPECT_EQ(t->RecNo(), 5u);
  // GoTo picks the physical record, but the next skip follows the order, so after 4 comes 3.
  EXPECT_OK(t->GoTo(4));  // go to stays physical
  EXPECT_EQ(t->RecNo(), 4u);
  EXPECT_EQ(SkipOk(*t, 1), 1);
  EXPECT_EQ(t->RecNo(), 3u);

  // Each key-changing write reports the record and its NAME key to the order before and after;
  // record 3 held JONES.
  ASSERT_TRUE(t->FieldPut(1, Value::Character("ZED")).ok());
  ASSERT_EQ(raw->log.size(), 2u);
  EXPECT_EQ(raw->log[0], "before 3 JONES     ");
  EXPECT_EQ(raw->log[1], "after 3 ZED       ");
  raw->log.clear();
  // Delete also produces a before/after pair even though the key text is the same.
  ASSERT_TRUE(t->Delete().ok());  // the mark is no key, but a condition may read it
  EXPECT_EQ(raw->log, (std::vector<std::string>{"before 3 ZED       ", "after 3 ZED       "}));
  raw->log.clear();
  // The appended blank record 6 is reported with a blank 10-character key.
  ASSERT_TRUE(t->AppendBlank().ok());
  ASSERT_EQ(raw->log.size(), 2u);
  EXPECT_EQ(raw->log[0], "before 6 " + std::string(10, ' '));
  EXPECT_EQ(raw->log[1], "after 6 " + std::string(10, ' '));
  // Removing the order leaves no index key and goes to physical record 1.
  EXPECT_OK(t->SetOrder(nullptr));
  EXPECT_EQ(t->IndexKey(), "");
  EXPECT_EQ(t->RecNo(), 1u);
  // An order that holds no record: top and bottom are the end position.
  EXPECT_OK(t->SetOrder(std::make_unique<testing::SequenceOrder>(std::vector<uint32_t>{})));
  EXPECT_TRUE(t->Eof());
  EXPECT_TRUE(t->Bof());
  EXPECT_OK(t->GoBottom());
  EXPECT_TRUE(t->Eof());
  EXPECT_TRUE(t->Bof());
}

TEST(TableNavigation, CodePageFromLanguageDriverAndCpg) {
  std::string dir = testing::ScratchDir();
  auto t = OpenOk(DbfBuilder({{"A", 'C', 5}}).LanguageDriver(0x65).WriteTo(dir, "ru"));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->code_page().number, 866);
  // The first handle is closed before the .cpg file is written, so the reopen below reads it.
  t.reset();
  // A .cpg file beside the table names UTF-8, and the reopened table takes that code page rather
  // than the one from the header byte.
  testing::WriteFile(dir + "/ru.cpg", "UTF-8\n");
  t = OpenOk(dir + "/ru.dbf");
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->code_page().is_utf8());
}

}  // namespace
}  // namespace quillon
