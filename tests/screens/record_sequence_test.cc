// The sequences the grid walks, on plain record numbers: a list stands for
// an order, a set of numbers for a condition.
#include "screens/record_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace quillon {
namespace {

// An order given as its record numbers; a record not in it steps like
// the place it would have at the front (as an index finds a key's place).
class ListSequence final : public RecordSequence {
 public:
  explicit ListSequence(std::vector<uint32_t> records) : records_(std::move(records)) {}
  Step First() override { return At(0); }
  Step Last() override { return records_.empty() ? Step(std::nullopt) : At(records_.size() - 1); }
  Step Next(uint32_t recno) override {
    auto it = std::find(records_.begin(), records_.end(), recno);
    return it == records_.end() ? First() : At(static_cast<size_t>(it - records_.begin()) + 1);
  }
  Step Prev(uint32_t recno) override {
    auto it = std::find(records_.begin(), records_.end(), recno);
    if (it == records_.end() || it == records_.begin()) return std::optional<uint32_t>();
    return At(static_cast<size_t>(it - records_.begin()) - 1);
  }
  int steps = 0;

 private:
  Step At(size_t i) {
    ++steps;
    if (i >= records_.size()) return std::optional<uint32_t>();
    return std::optional<uint32_t>(records_[i]);
  }
  std::vector<uint32_t> records_;
};

// Every record of a sequence from the first on, following Next.
std::vector<uint32_t> Forward(RecordSequence& sequence) {
  std::vector<uint32_t> out;
  for (auto step = sequence.First(); step.ok() && *step; step = sequence.Next(**step)) out.push_back(**step);
  return out;
}
std::vector<uint32_t> Backward(RecordSequence& sequence) {
  std::vector<uint32_t> out;
  for (auto step = sequence.Last(); step.ok() && *step; step = sequence.Prev(**step)) out.push_back(**step);
  return out;
}

FilteredSequence::Meets In(std::set<uint32_t> kept) {
  return [kept = std::move(kept)](uint32_t recno) -> Result<bool> { return kept.count(recno) > 0; };
}

TEST(RecordSequenceTest, FilteredAndReversedWalkTheRightRecords) {
  const std::vector<uint32_t> order = {4, 2, 7, 1, 5};
  const struct {
    std::set<uint32_t> kept;
    bool reversed;
    std::vector<uint32_t> expected;
  } cases[] = {
      {{1, 2, 4, 5, 7}, false, {4, 2, 7, 1, 5}},
      {{1, 2, 4, 5, 7}, true, {5, 1, 7, 2, 4}},
      {{2, 1}, false, {2, 1}},
      {{2, 1}, true, {1, 2}},
      {{4}, false, {4}},  // only the first
      {{5}, true, {5}},   // only the last
      {{}, false, {}},    // nothing meets it
      {{3, 9}, false, {}},
  };
  for (const auto& c : cases) {
    ListSequence list(order);
    ReversedSequence reversed(list);
    RecordSequence& base = c.reversed ? static_cast<RecordSequence&>(reversed) : list;
    FilteredSequence filtered(base, In(c.kept));
    EXPECT_EQ(Forward(filtered), c.expected);
    std::vector<uint32_t> back = c.expected;
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(Backward(filtered), back);
  }
}

TEST(RecordSequenceTest, AFilteredStepFromARecordThatFailsGoesToTheNearestThatMeetsIt) {
  ListSequence list({4, 2, 7, 1, 5});
  FilteredSequence filtered(list, In({4, 1}));
  EXPECT_EQ(**filtered.Next(2), 1u);  // 2 was edited out of the filter
  EXPECT_EQ(**filtered.Prev(7), 4u);
  EXPECT_FALSE(*filtered.Next(1));
}

TEST(RecordSequenceTest, AConditionThatFailsStopsTheStepWithItsReason) {
  ListSequence list({1, 2, 3});
  FilteredSequence filtered(list, [](uint32_t recno) -> Result<bool> {
    if (recno == 2) return Status::InvalidArgument("no logical on record 2");
    return false;
  });
  Result<Walked> walked = Walk(filtered, 1, 1);
  ASSERT_FALSE(walked.ok());
  EXPECT_EQ(walked.status().message(), "no logical on record 2");
}

TEST(RecordSequenceTest, WalkStopsAtEitherEndAndCountsTheStepsMade) {
  ListSequence list({4, 2, 7, 1, 5});
  const struct {
    uint32_t from;
    long n;
    uint32_t recno;
    long moved;
  } cases[] = {
      {4, 0, 4, 0}, {4, 2, 7, 2}, {4, 10, 5, 4}, {5, -1, 1, -1}, {5, -9, 4, -4}, {4, -1, 4, 0}, {5, 1, 5, 0},
  };
  for (const auto& c : cases) {
    Result<Walked> walked = Walk(list, c.from, c.n);
    ASSERT_TRUE(walked.ok());
    EXPECT_EQ(walked->recno, c.recno) << c.from << " " << c.n;
    EXPECT_EQ(walked->moved, c.moved) << c.from << " " << c.n;
  }
}

}  // namespace
}  // namespace quillon
