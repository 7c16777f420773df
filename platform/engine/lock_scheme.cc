#include "platform/engine/lock_scheme.h"

namespace quillon::lock_scheme {
namespace {

constexpr uint64_t kDbaseBase = 4'026'531'838;  // 0xEFFFFFFE
constexpr uint64_t kDbaseFileOffset = 3'026'531'838;
constexpr uint64_t kDbaseFileLength = 1'000'000'000;
constexpr uint64_t kFoxBase = 0x7FFFFFFE;
constexpr uint64_t kFoxFileOffset = 0x77FFFFFF;
constexpr uint64_t kFoxFileLength = 0x07FFFFFF;
constexpr uint64_t kFoxOffsetBase = 0x40000000;
constexpr uint64_t kFoxEarlyBase = 0x7FFFFFFF;
// Record byte offsets stay below the table size limit (kMaxTableBytes).
constexpr uint64_t kOffsetSpan = kMaxTableBytes;

// Our open marker lies inside the second FoxPro candidate's span: a range
// over it would turn the marker's read lock into a write lock, and its
// unlock would drop the marker. The marker's byte is left out.
std::vector<Range> AroundOpenMarker(const std::vector<Range>& ranges) {
  std::vector<Range> out;
  for (const Range& r : ranges) {
    if (r.offset > kOpenMarkerOffset || r.offset + r.length <= kOpenMarkerOffset) {
      out.push_back(r);
      continue;
    }
    if (r.offset < kOpenMarkerOffset) out.push_back(Range{r.offset, kOpenMarkerOffset - r.offset});
    if (r.offset + r.length > kOpenMarkerOffset + 1)
      out.push_back(Range{kOpenMarkerOffset + 1, r.offset + r.length - kOpenMarkerOffset - 1});
  }
  return out;
}

bool IsDbase(TableVersion version) {
  return version == TableVersion::kDbase4 || version == TableVersion::kDbase7;
}

bool IsFoxPro(TableVersion version) {
  return version == TableVersion::kFoxPro2 || version == TableVersion::kVisualFoxPro;
}

}  // namespace

std::vector<Range> VersionRecordRanges(TableVersion version, uint32_t recno, uint64_t record_offset,
                                       uint32_t record_length) {
  if (IsDbase(version)) return {Range{kDbaseBase - recno, 1}};
  if (IsFoxPro(version)) {
    return AroundOpenMarker({Range{kFoxBase - recno, 1}, Range{kFoxOffsetBase + record_offset, 1},
                             Range{kFoxEarlyBase + record_offset, record_length}});
  }
  return {};
}

std::vector<Range> VersionHeaderRanges(TableVersion version) {
  if (IsDbase(version)) return {Range{kDbaseBase, 2}};
  if (IsFoxPro(version)) return {Range{kFoxBase, 1}};
  return {};
}

std::vector<Range> VersionFileRanges(TableVersion version) {
  if (IsDbase(version)) return {Range{kDbaseFileOffset, kDbaseFileLength}};
  if (IsFoxPro(version)) {
    return AroundOpenMarker({Range{kFoxFileOffset, kFoxFileLength}, Range{kFoxOffsetBase, kOffsetSpan},
                             Range{kFoxEarlyBase, kOffsetSpan}});
  }
  return {};
}

}  // namespace quillon::lock_scheme
