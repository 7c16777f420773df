// The NTX index file layout: a 1,024-byte header page followed by 1,024-byte
// B-tree pages. Keys are fixed-length byte strings compared with memcmp;
// page references are byte offsets from the start of the file.
//
// This header holds the two codecs (header page, tree page) with their named
// constants. Decoding never trusts the file: every offset, count and slot is
// checked, and a fault comes back as a Corruption status that names the file,
// the page and what is wrong with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"

namespace quillon::ntx {

inline constexpr size_t kPageSize = 1024;

// Header page offsets.
inline constexpr size_t kSignatureOffset = 0;
inline constexpr size_t kCounterOffset = 2;
inline constexpr size_t kRootOffset = 4;
inline constexpr size_t kFreeOffset = 8;
inline constexpr size_t kItemSizeOffset = 12;
inline constexpr size_t kKeySizeOffset = 14;
inline constexpr size_t kDecimalsOffset = 16;
inline constexpr size_t kMaxKeysOffset = 18;
inline constexpr size_t kHalfPageOffset = 20;
inline constexpr size_t kKeyExprOffset = 22;
inline constexpr size_t kExprCapacity = 256;  // including the terminating NUL
inline constexpr size_t kUniqueOffset = 278;
inline constexpr size_t kDescendingOffset = 280;
inline constexpr size_t kForExprOffset = 282;
// The mark of a write in progress: "QLWU" and the record number (u32), in
// header bytes that the format leaves zero. It is set before a table's
// record and its index change as one unit and cleared once the index's new
// tree is published, so that a mark found under the index lock tells of a
// writer that stopped in between: its record may be ahead of the tree.
inline constexpr size_t kCutShortMarkOffset = 1016;
inline constexpr std::string_view kCutShortMagic = "QLWU";
inline constexpr size_t kCutShortMarkSize = 8;

// Signature bits (low byte of the u16 at offset 0).
inline constexpr uint16_t kSignatureNormal = 0x0006;
inline constexpr uint16_t kSignatureOld = 0x0003;
inline constexpr uint16_t kFlagConditional = 0x01;
inline constexpr uint16_t kFlagVersionBits = 0x06;
inline constexpr uint16_t kFlagPartial = 0x08;
inline constexpr uint16_t kFlagNewLockOffset = 0x10;
inline constexpr uint16_t kFlagCustom = 0x20;

// The index lock ("semaphore") byte.
inline constexpr uint64_t kLockOffset = 1'000'000'000;
inline constexpr uint64_t kNewLockOffset = 0xFFFFFFFF;

inline constexpr int kMaxKeySize = 250;
// Each item area: child page offset (4), record number (4), key bytes.
inline constexpr size_t kItemHeaderSize = 8;

// Keys per page for a new file: the most that fit a page, rounded down to an
// even number so that a split leaves two halves of equal size.
int MaxKeysForKeySize(int key_size);

struct NtxHeader {
  uint16_t signature = kSignatureNormal;
  uint16_t counter = 0;
  uint32_t root = 0;       // byte offset of the root page
  uint32_t free_page = 0;  // kept as found; this program never uses the free list
  uint16_t item_size = 0;
  uint16_t key_size = 0;
  uint16_t decimals = 0;
  uint16_t max_keys = 0;
  uint16_t half_page = 0;
  std::string key_expr;
  bool unique = false;
  bool descending = false;
  std::string for_expr;

  // A header for a new file; `max_keys` 0 takes the most that fit a page
  // (tests pass a small even number so that splits happen with few keys).
  static NtxHeader ForNewIndex(int key_size, int decimals, std::string key_expr, std::string for_expr,
                               bool unique, int max_keys = 0);

  bool conditional() const { return (signature & kFlagConditional) != 0; }
  uint64_t lock_offset() const { return (signature & kFlagNewLockOffset) ? kNewLockOffset : kLockOffset; }
};

// Decodes and validates page 0. `file_size` bounds the root offset; `name`
// goes into error messages.
Result<NtxHeader> DecodeHeader(std::string_view page, uint64_t file_size, const std::string& name);
// 1,024 bytes; unused bytes zero.
std::string EncodeHeader(const NtxHeader& header);

// A page as a logical list: n keys in order, each with the child page that
// holds the keys before it, plus (in a branch) one more child for the keys
// after the last. A leaf has n + 1 zero children.
struct NtxPage {
  std::vector<uint32_t> children;  // n + 1 entries
  std::vector<uint32_t> recnos;    // n entries
  std::string keys;                // n * key_size bytes
  size_t key_size = 0;

  explicit NtxPage(size_t key_size_ = 0) : children(1, 0), key_size(key_size_) {}

  size_t count() const { return recnos.size(); }
  bool leaf() const { return children[0] == 0; }
  std::string_view key(size_t i) const { return std::string_view(keys).substr(i * key_size, key_size); }

  // Inserts key i with the child holding the keys before it.
  void Insert(size_t i, std::string_view key, uint32_t recno, uint32_t child_before);
  // Removes key i together with child i (the keys before it).
  void EraseWithLeftChild(size_t i);
  // Removes key i together with child i + 1 (the keys after it).
  void EraseWithRightChild(size_t i);
};

// Decodes a tree page read from `offset`. Checks the count against the
// header's maximum, every slot against the page bounds and every child
// against the file size.
Result<NtxPage> DecodePage(std::string_view page, const NtxHeader& header, uint64_t offset,
                           uint64_t file_size, const std::string& name);
// 1,024 bytes: slot i points at item area i; a branch's extra item carries
// only the last child (record number 0, key bytes zero), unused areas zero.
// The page must hold at most header.max_keys keys.
void EncodePage(const NtxPage& page, const NtxHeader& header, char* out);
std::string EncodePage(const NtxPage& page, const NtxHeader& header);

// Byte order of two keys of equal length, then record numbers.
int CompareEntries(std::string_view key_a, uint32_t recno_a, std::string_view key_b, uint32_t recno_b);

}  // namespace quillon::ntx
