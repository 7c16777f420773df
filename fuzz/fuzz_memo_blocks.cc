// Fuzz target: a memo file (.dbt, 512-byte blocks, memos ended by 0x1A;
// or, chosen by the input, a dBase IV .dbt or a FoxPro .fpt, whose block
// size is in their header and whose memos are counted) made of arbitrary
// bytes, read at block numbers taken from the input, and
// then given new memos. Reads must give a text or a status, never a crash;
// a read whole and a read in pieces agree; a new memo reads back as
// written; and no memo that read before an append reads otherwise after.
//
// Input: the first byte counts the probe blocks (each a 2-byte number that
// follows) in its low three bits and picks the format in the next two, then a memo field's 10 bytes, then the
// rest is the .dbt, whose last up to 64 bytes also serve as the text of a new memo.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "platform/engine/memo_block.h"
#include "platform/engine/memo_file.h"
#include "platform/engine/memo_formats.h"
#include "platform/engine/ntx/memory_file.h"

using quillon::MemoFile;
using quillon::Result;
using quillon::Status;
using quillon::ntx::MemoryFile;

namespace {

using quillon::fuzzing::Check;
constexpr char kTarget[] = "memo blocks";

// What reading `block` gives: the text, or nothing when it is refused.
std::optional<std::string> ReadWhole(MemoFile& memo, uint32_t block) {
  Result<std::string> text = memo.Read(block, 1 << 20);
  if (!text.ok()) return std::nullopt;
  return *text;
}

std::optional<std::string> ReadInPieces(MemoFile& memo, uint32_t block) {
  std::string text;
  Status s = memo.ReadPieces(block, [&](std::string_view piece) {
    text.append(piece);
    return Status::Ok();
  });
  if (!s.ok()) return std::nullopt;
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t probe_count = data[0] % 8;
  const size_t pointer_at = 1 + 2 * probe_count;
  if (size < pointer_at + quillon::kMemoPointerWidth) return 0;
  std::vector<uint32_t> blocks;
  // Block 0 is the file's header, never a memo (a pointer of 0 is none).
  for (size_t i = 0; i < probe_count; ++i) {
    const uint32_t block = data[1 + 2 * i] | data[2 + 2 * i] << 8;
    if (block != 0) blocks.push_back(block);
  }
  const std::string_view field(reinterpret_cast<const char*>(data) + pointer_at, quillon::kMemoPointerWidth);
  if (std::optional<uint32_t> pointed = quillon::ParseMemoPointer(field); pointed && *pointed != 0)
    blocks.push_back(*pointed);
  const size_t dbt_at = pointer_at + quillon::kMemoPointerWidth;
  std::string dbt(reinterpret_cast<const char*>(data) + dbt_at, size - dbt_at);
  // Files past a few MB are no input this target means to grow.
  if (dbt.size() > (1u << 20)) return 0;

  const auto format = static_cast<quillon::MemoFormat>((data[0] >> 3) % 3);
  const uint32_t block_size = quillon::MemoBlockSizeOf(format, dbt.substr(0, quillon::kMemoHeaderBytes));
  MemoFile memo(std::make_unique<MemoryFile>(dbt), "fuzz.dbt", true, format, block_size);
  std::vector<std::optional<std::string>> before;
  for (uint32_t block : blocks) {
    std::optional<std::string> whole = ReadWhole(memo, block);
    Check(kTarget, whole == ReadInPieces(memo, block), "a read in pieces differs from the read whole");
    before.push_back(whole);
  }

  // A new memo: the input's tail without its end markers (a text holding
  // 0x1A cannot be stored whole, as in every program of this format).
  std::string text = dbt.substr(dbt.size() > 64 ? dbt.size() - 64 : 0);
  if (format == quillon::MemoFormat::kDbase3) std::erase(text, quillon::kMemoEnd);
  Result<uint32_t> added = memo.Append(text, false);
  if (added.ok()) {
    Check(kTarget, ReadWhole(memo, *added) == text, "a new memo does not read back as written");
    Check(kTarget, quillon::ParseMemoPointer(quillon::FormatMemoPointer(*added)) == *added,
          "a memo pointer does not read back");
    Result<uint32_t> again = memo.Append(text, false);
    const uint64_t blocks_taken =
        format == quillon::MemoFormat::kDbase3
            ? quillon::MemoBlocksFor(text.size())
            : (text.size() + quillon::kMemoBlockHeaderSize + block_size - 1) / block_size;
    Check(kTarget, !again.ok() || *again >= *added + blocks_taken, "two memos overlap");
    for (size_t i = 0; i < blocks.size(); ++i) {
      // Only a memo that ran to the end of the file (no end marker) may
      // now run into what was appended.
      if (!before[i] || blocks[i] >= *added) continue;
      const std::optional<std::string> after = ReadWhole(memo, blocks[i]);
      Check(kTarget, after.has_value(), "a memo that read before an append is refused after it");
      Check(kTarget, after->substr(0, before[i]->size()) == *before[i], "an append changed an earlier memo");
    }
  }
  return 0;
}
