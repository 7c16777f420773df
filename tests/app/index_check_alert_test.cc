// --index on a large index: the screen comes after the first part of the
// check, the rest of the tree is read while the user reads. A fault found
// then is shown at once as an alert with the start-up refusal's text, and
// the next change of the table is refused with it and writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/browse_table.h"
#include "platform/console/headless_backend.h"
#include "platform/engine/expr/expression.h"
#include "platform/engine/ntx/create_index.h"
#include "platform/engine/ntx/index_fit.h"
#include "platform/engine/ntx/ntx_format.h"
#include "platform/engine/ntx/ntx_order.h"
#include "platform/table_engine.h"
#include "support/file_bytes.h"
#include "support/headless_session.h"
#include "support/table_builder.h"

namespace quillon {
namespace {

using testing::ReadFile;

// Pages the program reads before the first screen (app/open_indexes.cc).
constexpr uint64_t kPagesBeforeScreen = 2048;

// Waits for input as a user does: the keys typed so far, then, once the
// program waits with nothing typed and no work of its own left, the screen
// as it stands and the keys typed after it.
class UserAtTheScreen : public HeadlessBackend {
 public:
  explicit UserAtTheScreen(std::vector<std::string> later) : later_(std::move(later)) {}

  std::optional<InputEvent> ReadInput(int timeout_ms) override {
    if (timeout_ms < 0 && pending_input() == 0) {
      std::string shown;
      for (int row = 0; row < rows(); ++row) shown += RowText(row) + "\n";
      seen.push_back(shown);
      if (!later_.empty()) {
        Type(later_.front());
        later_.erase(later_.begin());
      }
    }
    return HeadlessBackend::ReadInput(timeout_ms);
  }

  // The screen at each wait for a key typed later.
  std::vector<std::string> seen;

 private:
  std::vector<std::string> later_;
};

std::string NameOf(uint32_t i) { return "N" + std::to_string((i * 7919u) % 30000u); }

class IndexCheckAlertTest : public testing::InScratchFolder {
 protected:
  void SetUp() override {
    InScratchFolder::SetUp();
    // Wide keys make an index of more pages than the first screen's check
    // reads.
    std::vector<testing::TestRecord> records;
    for (uint32_t i = 1; i <= 30000; ++i) records.push_back({{NameOf(i)}});
    testing::WriteTestTable("big.dbf", {{"NAME", 'C', 100}}, records);
    auto table = Table::Open("big.dbf");
    ASSERT_TRUE(table.ok());
    IndexBuildRequest request;
    request.file_name = "big";
    request.key_text = "NAME";
    request.key = *Compile(**table, "NAME");
    ASSERT_TRUE(CreateIndex(**table, request).ok());
  }

  // The index with the first key of a leaf late in the key order made to
  // sort after the keys that follow it; gives the leaf's offset.
  size_t DamageALateLeaf() {
    std::string bytes = ReadFile("big.ntx");
    Result<ntx::NtxHeader> header =
        ntx::DecodeHeader(bytes.substr(0, ntx::kPageSize), bytes.size(), "big.ntx");
    EXPECT_TRUE(header.ok());
    if (!header.ok()) return 0;
    std::vector<std::pair<std::string, size_t>> leaves;
    for (size_t page = 1; page * ntx::kPageSize < bytes.size(); ++page) {
      Result<ntx::NtxPage> decoded =
          ntx::DecodePage(std::string_view(bytes).substr(page * ntx::kPageSize, ntx::kPageSize), *header,
                          page * ntx::kPageSize, bytes.size(), "big.ntx");
      if (decoded.ok() && decoded->leaf() && decoded->count() > 2)
        leaves.push_back({std::string(decoded->key(0)), page * ntx::kPageSize});
    }
    EXPECT_GT(leaves.size(), kPagesBeforeScreen);
    std::sort(leaves.begin(), leaves.end());
    const size_t leaf = leaves[leaves.size() * 9 / 10].second;
    const size_t item = static_cast<uint8_t>(bytes[leaf + 2]) |
                        static_cast<size_t>(static_cast<uint8_t>(bytes[leaf + 3])) << 8;
    bytes.replace(leaf + item + ntx::kItemHeaderSize, 8, "ZZZZZZZZ");
    testing::WriteFile("big.ntx", bytes);
    return leaf;
  }
};

TEST_F(IndexCheckAlertTest, AFaultFoundAfterTheFirstScreenIsAlertedAndRefusesTheNextChange) {
  const size_t leaf = DamageALateLeaf();
  ASSERT_NE(leaf, 0u);
  {
    // The part checked before the first screen does not reach the fault.
    auto table = Table::Open("big.dbf");
    ASSERT_TRUE(table.ok());
    auto index = NtxOrder::Open(**table, "big.ntx");
    ASSERT_TRUE(index.ok());
    auto check = IndexFitCheck::Begin(**table, **index);
    ASSERT_TRUE(check.ok()) << check.status().message();
    Result<bool> done = (*check)->Step(kPagesBeforeScreen);
    ASSERT_TRUE(done.ok()) << done.status().message();
    ASSERT_FALSE(*done);
  }
  const std::string table_before = ReadFile("big.dbf");
  const std::string index_before = ReadFile("big.ntx");

  // Nothing typed until the check is through; then Esc closes the alert,
  // and F8 asks to mark the record under the highlight deleted.
  auto backend = std::make_unique<UserAtTheScreen>(std::vector<std::string>{"<Esc>", "<F8>"});
  UserAtTheScreen* user = backend.get();
  Console console(std::move(backend));
  std::optional<int> status;
  try {
    status = RunQuillon(console, {"--index", "big", "big.dbf"});
  } catch (const ScriptExhausted&) {
  }
  EXPECT_EQ(status, std::nullopt);
  ASSERT_EQ(user->seen.size(), 3u);
  const std::string refusal = "Index big.ntx can't be used: page at offset " + std::to_string(leaf);
  // The alert, over the browse screen the user was reading.
  EXPECT_NE(user->seen[0].find(refusal), std::string::npos) << user->seen[0];
  EXPECT_NE(user->seen[0].find("Record:"), std::string::npos) << user->seen[0];
  // Closed by Esc; the change is then refused with the same text.
  EXPECT_NE(user->seen[2].find(refusal), std::string::npos) << user->seen[2];
  EXPECT_EQ(user->seen[1].find(refusal), std::string::npos) << user->seen[1];
  EXPECT_EQ(ReadFile("big.dbf"), table_before);
  EXPECT_EQ(ReadFile("big.ntx"), index_before);
}

}  // namespace
}  // namespace quillon
