// Record passes over a real table: FOR, WHILE, the rest flag, NEXT and
// RECORD scopes, the controlling order, and conditions that fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/table_engine.h"
#include "support/expect_ok.h"
#include "support/sequence_order.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::BlockOk;
using testing::SequenceOrder;

// Each call writes the people table into a new scratch directory, so no test sees another test's
// edits or record pointer.
std::unique_ptr<Table> People() { return testing::OpenOk(testing::WritePeopleTable(testing::ScratchDir())); }

// Runs a pass and lists the record numbers the action saw.
std::vector<uint32_t> Visit(Table& table, const PassScope& scope, Status* status = nullptr) {
  std::vector<uint32_t> seen;
  // The pass calls the action once for each record it visits, so `seen` lists the visits in the
  // order the pass made them.
  Status s = EvaluateRecords(table, scope, [&](Table& t) {
    seen.push_back(t.RecNo());
    return Status::Ok();
  });
  if (status) *status = s;
  // A failure fails the test only when the caller gave no `status` to receive it; tests that
  // expect a failure pass `&s` and check it themselves.
  EXPECT_TRUE(status || s.ok()) << s.message();
  return seen;
}

using List = std::vector<uint32_t>;

// An empty scope starts from the first record even though record 3 is current, and it leaves the
// table at the end.
TEST(RecordPass, AllRecordsFromTheFirstWhateverTheCurrentOne) {
  auto t = People();
  ASSERT_TRUE(t);
  EXPECT_OK(t->GoTo(3));
  EXPECT_EQ(Visit(*t, PassScope{}), (List{1, 2, 3, 4, 5}));
  EXPECT_TRUE(t->Eof());
}

// Record 4 is the only one above 12.5, and deleted record 2 still passes the first filter, because
// deletion does not hide a record from the pass.
TEST(RecordPass, ForFiltersAndDeletedRecordsAreVisited) {
  auto t = People();
  ASSERT_TRUE(t);
  PassScope scope;
  scope.for_condition = BlockOk(*t, "AMOUNT <= 12.5");
  EXPECT_EQ(Visit(*t, scope), (List{1, 2, 3, 5}));
  scope.for_condition = BlockOk(*t, "DELETED()");
  EXPECT_EQ(Visit(*t, scope), (List{2}));
  scope.for_condition = BlockOk(*t, "NAME = \"NOBODY\"");
  EXPECT_EQ(Visit(*t, scope), (List{}));
}

// The first rest pass ends at the end position, so the second call, made from there, visits
// nothing.
TEST(RecordPass, RestFlagBeginsAtTheCurrentRecord) {
  auto t = People();
  ASSERT_TRUE(t);
  EXPECT_OK(t->GoTo(3));
  PassScope scope;
  scope.rest = true;
  EXPECT_EQ(Visit(*t, scope), (List{3, 4, 5}));
  // At the end position a rest pass visits nothing.
  EXPECT_EQ(Visit(*t, scope), (List{}));
}

// FOR skips deleted record 2 without ending the pass; WHILE fails at record 4, which stays current
// and is not the end.
TEST(RecordPass, WhileStopsAtItsFirstFailureAndLeavesTheTableThere) {
  auto t = People();
  ASSERT_TRUE(t);
  PassScope scope;
  scope.while_condition = BlockOk(*t, "RECNO() < 4");
  scope.for_condition = BlockOk(*t, "!DELETED()");
  EXPECT_EQ(Visit(*t, scope), (List{1, 3}));
  EXPECT_EQ(t->RecNo(), 4u);
  EXPECT_FALSE(t->Eof());
  // WHILE false on the first record: nothing at all, even where FOR holds later.
  scope.while_condition = BlockOk(*t, "NAME = \"ADAMS\"");
  // The first record fails WHILE, so the pass stops there and leaves record 1 current.
  EXPECT_EQ(Visit(*t, scope), (List{}));
  EXPECT_EQ(t->RecNo(), 1u);
}

// NEXT counts from the current record; RECORD visits its one record wherever the pointer is, or
// none when FOR fails or the record number is past the table.
TEST(RecordPass, NextCountAndSingleRecord) {
  auto t = People();
  ASSERT_TRUE(t);
  EXPECT_OK(t->GoTo(2));
  PassScope next;
  next.next_count = 2;
  EXPECT_EQ(Visit(*t, next), (List{2, 3}));
  PassScope one;
  one.record = 4;
  EXPECT_EQ(Visit(*t, one), (List{4}));
  one.for_condition = BlockOk(*t, "PAID .AND. .F.");
  EXPECT_EQ(Visit(*t, one), (List{}));
  one.record = 99;
  one.for_condition = Evaluator::Constant(Value::Logical(true));
  EXPECT_EQ(Visit(*t, one), (List{}));
}

TEST(RecordPass, FollowsTheControllingOrder) {
  auto t = People();
  ASSERT_TRUE(t);
  EXPECT_OK(t->SetOrder(std::make_unique<SequenceOrder>(std::vector<uint32_t>{2, 4, 3, 1, 5})));
  EXPECT_EQ(Visit(*t, PassScope{}), (List{2, 4, 3, 1, 5}));
  EXPECT_OK(t->GoTo(3));
  PassScope scope;
  scope.rest = true;
  scope.while_condition = BlockOk(*t, "NAME <> \"WHITE\"");
  // With the order set, the rest pass goes 3 then 1 and stops at record 5, where NAME is WHITE.
  EXPECT_EQ(Visit(*t, scope), (List{3, 1}));
  EXPECT_EQ(t->RecNo(), 5u);
}

// A FOR that gives text is refused before any record is visited, and the reason names FOR.
TEST(RecordPass, ConditionsThatAreNotLogicalEndThePassWithAReason) {
  auto t = People();
  ASSERT_TRUE(t);
  PassScope scope;
  scope.for_condition = BlockOk(*t, "NAME");
  Status s;
  EXPECT_EQ(Visit(*t, scope, &s), (List{}));
  EXPECT_EQ(s.code(), Status::Code::kInvalidArgument);
  EXPECT_NE(s.message().find("FOR"), std::string::npos);
  // Fails at run time on record 2 only (IIF branches of two types).
  scope.for_condition = Evaluator::Constant(Value::Logical(true));
  scope.while_condition = BlockOk(*t, "IIF(RECNO() = 2, \"x\", 1) + 1 > 0");
  // Record 1 passes; on record 2 the branch gives "x", and "x" + 1 fails, so the pass ends naming
  // that record.
  EXPECT_EQ(Visit(*t, scope, &s), (List{1}));
  EXPECT_NE(s.message().find("record 2"), std::string::npos) << s.message();
}

TEST(RecordPass, AFailingActionEndsThePass) {
  auto t = People();
  ASSERT_TRUE(t);
  std::vector<uint32_t> seen;
  Status s = EvaluateRecords(*t, PassScope{}, [&](Table& table) {
    seen.push_back(table.RecNo());
    // The action's status becomes the pass's status as it is, and records 4 and 5 are never
    // visited.
    return table.RecNo() == 3 ? Status::IOError("disk full") : Status::Ok();
  });
  EXPECT_EQ(seen, (List{1, 2, 3}));
  EXPECT_EQ(s.message(), "disk full");
}

TEST(RecordPass, ExpressionsSeeTheTableFields) {
  auto t = People();
  ASSERT_TRUE(t);
  EXPECT_EQ(TypeOf(*t, "NAME"), "C");
  EXPECT_EQ(TypeOf(*t, "people->amount"), "N");
  EXPECT_EQ(TypeOf(*t, "DUE"), "D");
  EXPECT_EQ(TypeOf(*t, "PAID"), "L");
  EXPECT_EQ(TypeOf(*t, "NOTES"), "M");
  EXPECT_EQ(TypeOf(*t, "AMOUNT"), "N");
  EXPECT_EQ(TypeOf(*t, "STR(AMOUNT)"), "C");
  EXPECT_EQ(TypeOf(*t, "NOPE"), "U");
  EXPECT_EQ(TypeOf(*t, "NAME+"), "UE");
  Evaluator key = BlockOk(*t, "UPPER(NAME) + DTOS(DUE) + STR(AMOUNT, 8, 2)");
  EXPECT_OK(t->GoTo(4));
  // The key is a 10-character padded name, 8 date digits and an 8-character amount: "BROWN     " +
  // "19991231" + " 1234.50".
  EXPECT_EQ(key.Evaluate(*t).text, "BROWN     19991231 1234.50");
  Evaluator memo = BlockOk(*t, "\"memo\" $ NOTES");
  EXPECT_TRUE(memo.Evaluate(*t).logical);
}

}  // namespace
}  // namespace quillon
