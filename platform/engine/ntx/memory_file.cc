/*
 * Serves a std::string as a file: reads past the end return fewer or no bytes, and writes past the
 * end first grow the string, zero-filling any gap.
 */
#include "platform/engine/ntx/memory_file.h"

#include <algorithm>
#include <cstring>

namespace quillon::ntx {

Result<size_t> MemoryFile::ReadAt(uint64_t offset, char* buffer, size_t length) {
  if (offset >= bytes_.size()) return static_cast<size_t>(0);
  size_t n = std::min<uint64_t>(length, bytes_.size() - offset);
  std::memcpy(buffer, bytes_.data() + offset, n);
  return n;
}

Status MemoryFile::WriteAt(uint64_t offset, std::string_view bytes) {
  if (offset + bytes.size() > bytes_.size()) bytes_.resize(offset + bytes.size(), '\0');
  std::memcpy(bytes_.data() + offset, bytes.data(), bytes.size());
  return Status::Ok();
}

}  // namespace quillon::ntx
