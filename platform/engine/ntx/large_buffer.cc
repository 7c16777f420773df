/*
 * Grows a byte buffer by allocating a fresh 2 MiB-aligned block, copying the contents over and
 * advising the kernel to use huge pages. Append doubles the capacity when it runs out.
 */
#include "platform/engine/ntx/large_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace quillon::ntx {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

LargeBuffer::~LargeBuffer() { std::free(data_); }

void LargeBuffer::Reserve(size_t bytes) {
  if (bytes <= capacity_) return;
  // Rounds up to whole 2 MiB pages, as aligned_alloc asks of its size: 5 MiB becomes 6 MiB.
  size_t capacity = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  auto* fresh = static_cast<char*>(std::aligned_alloc(kHugePage, capacity));
  if (!fresh) throw std::bad_alloc();
  // Only advice: without huge pages the buffer works the same, slower.
  ::madvise(fresh, capacity, MADV_HUGEPAGE);
  if (size_ > 0) std::memcpy(fresh, data_, size_);
  std::free(data_);
  data_ = fresh;
  capacity_ = capacity;
}

void LargeBuffer::Append(const void* bytes, size_t length) {
  if (size_ + length > capacity_) Reserve(std::max(size_ + length, capacity_ * 2));
  std::memcpy(data_ + size_, bytes, length);
  size_ += length;
}

}  // namespace quillon::ntx
