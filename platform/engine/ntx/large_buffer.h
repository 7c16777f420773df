// LargeBuffer: a growable byte buffer for tens of megabytes that the kernel
// may back with huge pages. Filling fresh memory page by page costs more
// than sorting it; with huge pages the faults mostly vanish.
#pragma once

#include <cstddef>

namespace quillon::ntx {

class LargeBuffer {
 public:
  LargeBuffer() = default;
  ~LargeBuffer();
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;

  // Makes room for `bytes` in all, keeping the contents.
  void Reserve(size_t bytes);
  void Append(const void* bytes, size_t length);
  // Keeps the memory for reuse.
  void clear() { size_ = 0; }

  char* data() { return data_; }
  const char* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace quillon::ntx
