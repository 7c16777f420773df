/*
 * Reads and writes the header and pages of an NTX index file. DecodeHeader and DecodePage check
 * each count, offset and size they read against the page and the file, returning Corruption with
 * the file name otherwise. EncodeHeader and EncodePage lay out the same fields on zero-filled
 * pages. NtxPage holds a page as parallel keys, record numbers and count + 1 children, kept
 * aligned by Insert and the two Erase methods; CompareEntries gives the order the tree keeps.
 */
#include "platform/engine/ntx/ntx_format.h"

#include <algorithm>
#include <cstring>

#include "platform/engine/dbf_header.h"

namespace quillon::ntx {
namespace {

// Offset of item area 0 for a page of `max_keys` keys: after the count and
// the max + 1 slots.
size_t FirstItemOffset(int max_keys) { return 2 + 2 * (static_cast<size_t>(max_keys) + 1); }

std::string ReadExpression(std::string_view page, size_t offset) {
  // substr stops at the page's end if that comes sooner; the text ends at the first zero byte, or
  // fills the whole field.
  std::string_view field = page.substr(offset, kExprCapacity);
  size_t end = field.find('\0');
  return std::string(field.substr(0, end == std::string_view::npos ? field.size() : end));
}

void PutExpression(std::string& page, size_t offset, const std::string& text) {
  // At least one byte of the field stays unwritten, so the zero left by EncodeHeader's zero-filled
  // page ends the text when it is read back.
  size_t length = std::min(text.size(), kExprCapacity - 1);
  std::memcpy(&page[offset], text.data(), length);
}

Status HeaderFault(const std::string& name, const std::string& what) {
  return Status::Corruption(name + ": not a valid index file: " + what);
}

// Little-endian numbers of a page whose size is checked, read in place: a
// walk over the tree decodes every page, and calls per number cost more
// than the rest of the decode.
uint16_t PageU16(const char* at) {
  unsigned char bytes[2];
  std::memcpy(bytes, at, sizeof bytes);
  // The bytes are taken as unsigned char, so a high byte does not sign-extend into the result.
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}
uint32_t PageU32(const char* at) {
  unsigned char bytes[4];
  std::memcpy(bytes, at, sizeof bytes);
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

bool IsPageOffset(uint64_t offset, uint64_t file_size) {
  // A page offset lies past the header page, on a page boundary, with the whole page inside the
  // file.
  return offset >= kPageSize && offset % kPageSize == 0 && offset + kPageSize <= file_size;
}

}  // namespace

int MaxKeysForKeySize(int key_size) {
  // Each key's cost counts its item and its 2-byte slot. Taking one less leaves room for a
  // branch's extra slot and item, and clearing the low bit makes the maximum even so half_page is
  // exactly half: 17 becomes 16.
  int fit = static_cast<int>(1022 / (key_size + kItemHeaderSize + 2)) - 1;
  return fit & ~1;
}

NtxHeader NtxHeader::ForNewIndex(int key_size, int decimals, std::string key_expr, std::string for_expr,
                                 bool unique, int max_keys) {
  NtxHeader h;
  h.key_size = static_cast<uint16_t>(key_size);
  h.item_size = static_cast<uint16_t>(key_size + kItemHeaderSize);
  h.decimals = static_cast<uint16_t>(decimals);
  // A positive max_keys from the caller is kept as given.
  h.max_keys = static_cast<uint16_t>(max_keys > 0 ? max_keys : MaxKeysForKeySize(key_size));
  h.half_page = static_cast<uint16_t>(h.max_keys / 2);
  h.key_expr = std::move(key_expr);
  h.for_expr = std::move(for_expr);
  h.unique = unique;
  // The FOR text alone marks a conditional index: readers that know only
  // the plain signature refuse a file with the conditional bit set.
  h.signature = kSignatureNormal;
  h.counter = 1;
  // A new index's root is the first page after the header.
  h.root = kPageSize;
  return h;
}

Result<NtxHeader> DecodeHeader(std::string_view page, uint64_t file_size, const std::string& name) {
  // A file of fewer than two pages cannot hold a header and a root.
  if (page.size() < kPageSize || file_size < 2 * kPageSize)
    return HeaderFault(name, "the file is shorter than a header and one page");
  NtxHeader h;
  h.signature = ReadU16(page, kSignatureOffset);
  h.counter = ReadU16(page, kCounterOffset);
  h.root = ReadU32(page, kRootOffset);
  h.free_page = ReadU32(page, kFreeOffset);
  h.item_size = ReadU16(page, kItemSizeOffset);
  h.key_size = ReadU16(page, kKeySizeOffset);
  h.decimals = ReadU16(page, kDecimalsOffset);
  h.max_keys = ReadU16(page, kMaxKeysOffset);
  h.half_page = ReadU16(page, kHalfPageOffset);
  h.key_expr = ReadExpression(page, kKeyExprOffset);
  uint8_t unique = static_cast<uint8_t>(page[kUniqueOffset]);
  h.unique = unique == 1;
  h.descending = page[kDescendingOffset] == 1;
  h.for_expr = ReadExpression(page, kForExprOffset);

  // Only signatures with a zero high byte are taken as this format. Within them, either the old
  // signature exactly or the normal version in the version bits is accepted.
  if ((h.signature >> 8) != 0)
    return HeaderFault(name, "signature " + std::to_string(h.signature) + " belongs to another index format");
  uint16_t version = h.signature & kFlagVersionBits;
  if (h.signature != kSignatureOld && version != kSignatureNormal)
    return HeaderFault(name, "unknown signature " + std::to_string(h.signature));
  if (h.key_size < 1 || h.key_size > kMaxKeySize)
    return HeaderFault(name, "key size " + std::to_string(h.key_size) + " is outside 1 to 250");
  if (h.item_size != h.key_size + kItemHeaderSize)
    return HeaderFault(name, "item size " + std::to_string(h.item_size) + " does not match key size " +
                                 std::to_string(h.key_size));
  // max_keys + 1 items, as a branch page holds, must fit after the slots; this bounds every slot
  // DecodePage reads.
  if (h.max_keys < 1 || FirstItemOffset(h.max_keys) + (h.max_keys + 1u) * h.item_size > kPageSize)
    return HeaderFault(name, "maximum of " + std::to_string(h.max_keys) + " keys of size " +
                                 std::to_string(h.key_size) + " does not fit a page");
  // Any other unique byte is refused rather than read as false.
  if (unique > 1) return HeaderFault(name, "unique flag " + std::to_string(unique) + " is neither 0 nor 1");
  if (h.descending) return Status::Corruption(name + ": descending indexes are not supported");
  if (!IsPageOffset(h.root, file_size))
    return HeaderFault(name, "root page offset " + std::to_string(h.root) + " is not a page of the file");
  return h;
}

std::string EncodeHeader(const NtxHeader& h) {
  std::string page(kPageSize, '\0');
  PutU16(page, kSignatureOffset, h.signature);
  PutU16(page, kCounterOffset, h.counter);
  PutU32(page, kRootOffset, h.root);
  PutU32(page, kFreeOffset, h.free_page);
  PutU16(page, kItemSizeOffset, h.item_size);
  PutU16(page, kKeySizeOffset, h.key_size);
  PutU16(page, kDecimalsOffset, h.decimals);
  PutU16(page, kMaxKeysOffset, h.max_keys);
  PutU16(page, kHalfPageOffset, h.half_page);
  PutExpression(page, kKeyExprOffset, h.key_expr);
  page[kUniqueOffset] = h.unique ? 1 : 0;
  page[kDescendingOffset] = h.descending ? 1 : 0;
  PutExpression(page, kForExprOffset, h.for_expr);
  return page;
}

// The new key gets child_before as its left child; the child that was at i moves to i + 1,
// becoming the new key's right child.
void NtxPage::Insert(size_t i, std::string_view key, uint32_t recno, uint32_t child_before) {
  keys.insert(i * key_size, key.data(), key_size);
  recnos.insert(recnos.begin() + static_cast<ptrdiff_t>(i), recno);
  children.insert(children.begin() + static_cast<ptrdiff_t>(i), child_before);
}

// Key i goes together with the child to its left, so the child to its right takes that place.
void NtxPage::EraseWithLeftChild(size_t i) {
  keys.erase(i * key_size, key_size);
  recnos.erase(recnos.begin() + static_cast<ptrdiff_t>(i));
  children.erase(children.begin() + static_cast<ptrdiff_t>(i));
}

// Key i goes together with the child to its right; the child to its left stays.
void NtxPage::EraseWithRightChild(size_t i) {
  keys.erase(i * key_size, key_size);
  recnos.erase(recnos.begin() + static_cast<ptrdiff_t>(i));
  children.erase(children.begin() + static_cast<ptrdiff_t>(i + 1));
}

Result<NtxPage> DecodePage(std::string_view page, const NtxHeader& header, uint64_t offset,
                           uint64_t file_size, const std::string& name) {
  auto fault = [&](const std::string& what) {
    return Status::Corruption(name + ": index page at offset " + std::to_string(offset) + " " + what);
  };
  if (page.size() < kPageSize) return fault("is cut short by the end of the file");
  size_t count = ReadU16(page, 0);
  if (count > header.max_keys)
    return fault("holds " + std::to_string(count) + " keys, more than its maximum of " +
                 std::to_string(header.max_keys));
  NtxPage result(header.key_size);
  if (count == 0) return result;  // an empty page is a leaf; its items are free areas

  // Where slot `slot`'s item lies, when it lies within the page.
  auto item_at = [&](size_t slot) { return static_cast<size_t>(PageU16(page.data() + 2 + 2 * slot)); };
  // An item must start after the count word and end within the page.
  auto item_in_page = [&](size_t item) { return item >= 2 && item + header.item_size <= kPageSize; };
  auto item_outside = [&](size_t slot, size_t item) {
    return fault("has slot " + std::to_string(slot) + " pointing outside the page (" + std::to_string(item) +
                 ")");
  };

  const size_t first = item_at(0);
  if (!item_in_page(first)) return item_outside(0, first);
  // Leaf items hold child 0, so a nonzero first child makes the page a branch, and each of its
  // count + 1 items must then name a page of the file.
  bool branch = PageU32(page.data() + first) != 0;
  size_t items = branch ? count + 1 : count;
  result.children.assign(count + 1, 0);
  result.recnos.resize(count);
  result.keys.resize(count * header.key_size);
  for (size_t slot = 0; slot < items; ++slot) {
    const size_t item = item_at(slot);
    if (!item_in_page(item)) return item_outside(slot, item);
    uint32_t child = PageU32(page.data() + item);
    if (branch) {
      if (!IsPageOffset(child, file_size))
        return fault("has child " + std::to_string(slot) + " at offset " + std::to_string(child) +
                     ", which is not a page of the file");
      if (child == offset) return fault("names itself as its child");
    } else if (child != 0) {
      return fault("mixes leaf and branch items (slot " + std::to_string(slot) + ")");
    }
    result.children[slot] = child;
    // A branch's last item holds only its child, with no key or record number.
    if (slot < count) {
      result.recnos[slot] = PageU32(page.data() + item + 4);
      std::memcpy(&result.keys[slot * header.key_size], page.data() + item + kItemHeaderSize,
                  header.key_size);
    }
  }
  return result;
}

void EncodePage(const NtxPage& page, const NtxHeader& header, char* out) {
  std::memset(out, 0, kPageSize);
  size_t count = page.count();
  size_t first_item = FirstItemOffset(header.max_keys);
  auto put16 = [&](size_t at, uint16_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int b = 0; b < 4; ++b) out[at + b] = static_cast<char>((v >> (8 * b)) & 0xFF);
  };
  put16(0, static_cast<uint16_t>(count));
  // Every one of the max + 1 slots points to its own item, laid out in order, even when unused.
  for (size_t slot = 0; slot <= header.max_keys; ++slot)
    put16(2 + 2 * slot, static_cast<uint16_t>(first_item + slot * header.item_size));
  bool branch = !page.leaf();
  // A leaf writes count items with child 0; a branch writes one more, which holds only the
  // rightmost child.
  for (size_t i = 0; i < count + (branch ? 1 : 0); ++i) {
    size_t item = first_item + i * header.item_size;
    put32(item, branch ? page.children[i] : 0);
    if (i < count) {
      put32(item + 4, page.recnos[i]);
      std::memcpy(out + item + kItemHeaderSize, page.keys.data() + i * page.key_size, page.key_size);
    }
  }
}

std::string EncodePage(const NtxPage& page, const NtxHeader& header) {
  std::string out(kPageSize, '\0');
  EncodePage(page, header, out.data());
  return out;
}

int CompareEntries(std::string_view key_a, uint32_t recno_a, std::string_view key_b, uint32_t recno_b) {
  // string_view compares bytes as unsigned, as memcmp does, so this order matches KeySorter's
  // records of key then big-endian record number.
  int c = key_a.compare(key_b);
  if (c != 0) return c < 0 ? -1 : 1;
  // Equal keys fall back to record number, so each entry of a repeated key still has exactly one
  // place.
  if (recno_a != recno_b) return recno_a < recno_b ? -1 : 1;
  return 0;
}

}  // namespace quillon::ntx
