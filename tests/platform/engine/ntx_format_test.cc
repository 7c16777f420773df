// The NTX codecs: header and page bytes, and the faults they report.
#include "platform/engine/ntx/ntx_format.h"

#include <gtest/gtest.h>

#include "platform/engine/dbf_header.h"

namespace quillon::ntx {
namespace {

// The worked example of the layout: NAME C(6), records SMITH, ADAMS, JONES
// inserted one by one into a fresh index; the slot table orders them.
std::string WorkedExample() {
  // Page 0 is the header and page 1, at offset 1024, is the only key page; the 32-bit value at
  // byte 4 points the root at it.
  std::string file(2048, '\0');
  PutU16(file, 0, 6);
  PutU16(file, 2, 3);
  PutU32(file, 4, 1024);
  // Item size 14 is the key size 6 plus 8 bytes per item for a child offset and a record number,
  // and the half page of 31 is half of the 62 keys.
  PutU16(file, 12, 14);
  PutU16(file, 14, 6);
  PutU16(file, 18, 62);
  PutU16(file, 20, 31);
  file.replace(22, 4, "NAME");
  std::string page(1024, '\0');
  PutU16(page, 0, 3);
  // Slots 0 to 62 (max keys plus one) first name the item areas in turn. The areas start after the
  // 2-byte count and the 63 two-byte slots, at 2 + 126 = 128, each 14 bytes after the last.
  for (int i = 0; i <= 62; ++i) PutU16(page, 2 + 2 * i, static_cast<uint16_t>(128 + 14 * i));
  // The slots, not the areas, give key order: slot 0 names area 1, which the loop below fills with
  // ADAMS, record 2.
  PutU16(page, 2, 142);  // ADAMS
  PutU16(page, 4, 156);  // JONES
  PutU16(page, 6, 128);  // SMITH
  // Slot 3, the item after the last key, names area 3, at 128 + 3·14 = 170.
  PutU16(page, 8, 170);
  const char* names[] = {"SMITH ", "ADAMS ", "JONES "};
  for (int i = 0; i < 3; ++i) {
    // Area i holds record i + 1 at byte 4 and its key at byte 8, and its child offset at byte 0
    // stays zero.
    PutU32(page, 128 + 14 * i + 4, static_cast<uint32_t>(i + 1));
    page.replace(128 + 14 * i + 8, 6, names[i]);
  }
  file.replace(1024, 1024, page);
  return file;
}

TEST(NtxFormat, DecodesTheWorkedExampleThroughItsSlotTable) {
  std::string file = WorkedExample();
  Result<NtxHeader> header = DecodeHeader(file, file.size(), "names.ntx");
  ASSERT_TRUE(header.ok()) << header.status().message();
  EXPECT_EQ(header->key_expr, "NAME");
  EXPECT_EQ(header->counter, 3);
  EXPECT_EQ(header->max_keys, 62);
  // The page is decoded from its own bytes and is also given its offset and the file size.
  Result<NtxPage> page =
      DecodePage(std::string_view(file).substr(1024), *header, 1024, file.size(), "names.ntx");
  ASSERT_TRUE(page.ok()) << page.status().message();
  ASSERT_EQ(page->count(), 3u);
  // No item names a child page, so the page decodes as a leaf.
  EXPECT_TRUE(page->leaf());
  // key(0) follows slot 0 to area 1, which is ADAMS with record 2, while SMITH, stored first in
  // area 0, comes last.
  EXPECT_EQ(page->key(0), "ADAMS ");
  EXPECT_EQ(page->recnos[0], 2u);
  EXPECT_EQ(page->key(1), "JONES ");
  EXPECT_EQ(page->key(2), "SMITH ");
  EXPECT_EQ(page->recnos[2], 1u);
}

TEST(NtxFormat, MaxKeysFillsAPageAndIsEven) {
  // Each item costs key size + 8 bytes plus a 2-byte slot, and after a 2-byte count a page holds
  // one item more than its keys. For key size 6, 2 + 63·16 = 1010 fits, while 64 items would need
  // 1026.
  EXPECT_EQ(MaxKeysForKeySize(6), 62);
  EXPECT_EQ(MaxKeysForKeySize(20), 32);  // 33 fit; rounded down to even
  EXPECT_EQ(MaxKeysForKeySize(78), 10);
  // For 250, an item with its slot takes 260 bytes, so only three fit in the 1022 bytes after the
  // count, which leaves two keys.
  EXPECT_EQ(MaxKeysForKeySize(250), 2);
}

TEST(NtxFormat, HeaderRoundTrips) {
  NtxHeader h = NtxHeader::ForNewIndex(20, 2, "LAST+FIRST", "AMOUNT > 0", true);
  h.counter = 77;
  // A zero page follows the encoded header, so the size passed to DecodeHeader covers one page
  // beyond the header.
  std::string bytes = EncodeHeader(h) + std::string(1024, '\0');
  Result<NtxHeader> back = DecodeHeader(bytes, bytes.size(), "x.ntx");
  ASSERT_TRUE(back.ok()) << back.status().message();
  // The FOR text alone marks the condition; the signature stays plain.
  EXPECT_EQ(back->signature, kSignatureNormal);
  EXPECT_EQ(back->counter, 77);
  EXPECT_EQ(back->key_size, 20);
  // 28 is the key size 20 plus 8, and half_page is half of max_keys.
  EXPECT_EQ(back->item_size, 28);
  EXPECT_EQ(back->decimals, 2);
  EXPECT_EQ(back->max_keys, 32);
  EXPECT_EQ(back->half_page, 16);
  EXPECT_EQ(back->key_expr, "LAST+FIRST");
  EXPECT_EQ(back->for_expr, "AMOUNT > 0");
  EXPECT_TRUE(back->unique);
  // The FOR text sits in the encoded bytes at kForExprOffset, not only in the decoded header.
  EXPECT_EQ(static_cast<unsigned char>(bytes[kForExprOffset]), 'A');
}

TEST(NtxFormat, HeaderFaultsAreNamed) {
  struct Case {
    const char* what;
    size_t offset;
    uint16_t value;
    const char* message;
  };
  // Each case changes one field of the otherwise valid worked example. 0x8006 is the plain
  // signature 6 with the high bit set, 99 is not the key size plus 8, 200 keys cannot fit a page,
  // and the root offsets 12288 and 1000 lie beyond the 2048-byte file and off a 1024 boundary.
  const Case cases[] = {
      {"multi-tag bit", 0, 0x8006, "another index format"},
      {"unknown version", 0, 0x0004, "unknown signature"},
      {"zero key size", 14, 0, "key size 0"},
      {"item size", 12, 99, "item size 99"},
      {"too many keys", 18, 200, "does not fit a page"},
      {"root outside", 4, 0x3000, "root page offset 12288"},
      {"root unaligned", 4, 1000, "root page offset 1000"},
      {"unique flag", 278, 7, "unique flag 7"},
  };
  for (const Case& c : cases) {
    std::string file = WorkedExample();
    // The unique flag at byte 278 is a single byte and is written alone. Writing only the low 16
    // bits of the root offset at byte 4 is enough, because its high half is zero in the example.
    if (c.offset == 278)
      file[278] = static_cast<char>(c.value);
    else
      PutU16(file, c.offset, c.value);
    Result<NtxHeader> header = DecodeHeader(file, file.size(), "bad.ntx");
    ASSERT_FALSE(header.ok()) << c.what;
    EXPECT_EQ(header.status().code(), Status::Code::kCorruption) << c.what;
    EXPECT_NE(header.status().message().find(c.message), std::string::npos)
        << c.what << ": " << header.status().message();
    // Every header fault names the file.
    EXPECT_NE(header.status().message().find("bad.ntx"), std::string::npos);
  }
  // Cut at 1500 bytes, the file ends inside the root page at 1024.
  std::string short_file = WorkedExample().substr(0, 1500);
  EXPECT_FALSE(DecodeHeader(short_file, short_file.size(), "short.ntx").ok());
}

TEST(NtxFormat, PageFaultsAreNamed) {
  struct Case {
    const char* what;
    size_t offset;  // within the page
    uint32_t value;
    bool wide;
    const char* message;
  };
  // Offsets 142 and 156 are the child fields of areas 1 and 2, and slot 0 names area 1, so that
  // child is child 0. A slot of 1020 leaves no room for a 14-byte item before 1024.
  const Case cases[] = {
      {"count", 0, 63, false, "holds 63 keys, more than its maximum of 62"},
      {"slot", 4, 1020, false, "slot 1 pointing outside the page"},
      {"mixed", 156, 2048, true, "mixes leaf and branch"},
      {"child beyond file", 142, 4096, true, "child 0 at offset 4096"},
      {"child unaligned", 142, 1000, true, "child 0 at offset 1000"},
  };
  for (const Case& c : cases) {
    std::string file = WorkedExample();
    Result<NtxHeader> header = DecodeHeader(file, file.size(), "bad.ntx");
    ASSERT_TRUE(header.ok());
    std::string page = file.substr(1024);
    if (c.wide)
      PutU32(page, c.offset, c.value);
    else
      PutU16(page, c.offset, static_cast<uint16_t>(c.value));
    // With a file size of three pages, 2048 is in range and aligned, so the mixed case fails only
    // on the mix, while 4096 lies beyond the file.
    Result<NtxPage> decoded = DecodePage(page, *header, 1024, 3 * 1024, "bad.ntx");
    ASSERT_FALSE(decoded.ok()) << c.what;
    EXPECT_NE(decoded.status().message().find(c.message), std::string::npos)
        << c.what << ": " << decoded.status().message();
    // Each page fault names the page by its offset.
    EXPECT_NE(decoded.status().message().find("offset 1024"), std::string::npos);
  }
}

TEST(NtxFormat, BranchPageRoundTripsWithARecordlessLastItem) {
  NtxHeader h = NtxHeader::ForNewIndex(4, 0, "K", "", false, 4);
  NtxPage page(4);
  // A branch holds one child more than its keys: three children around two 4-byte keys.
  page.children = {1024, 2048, 3072};
  page.recnos = {7, 9};
  page.keys = "AAAABBBB";
  std::string bytes = EncodePage(page, h);
  // The item after the last key carries only the child: record number 0.
  uint16_t last_item = ReadU16(bytes, 2 + 2 * 2);
  EXPECT_EQ(ReadU32(bytes, last_item), 3072u);
  EXPECT_EQ(ReadU32(bytes, last_item + 4), 0u);
  // Offset 4096 and file size 8192 put all three children inside the file on page boundaries.
  Result<NtxPage> back = DecodePage(bytes, h, 4096, 8192, "x.ntx");
  ASSERT_TRUE(back.ok()) << back.status().message();
  EXPECT_EQ(back->children, page.children);
  EXPECT_EQ(back->recnos, page.recnos);
  EXPECT_EQ(back->keys, page.keys);
}

}  // namespace
}  // namespace quillon::ntx
