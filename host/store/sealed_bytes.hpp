// Bytes another process handed over in a sealed memory file, read where they lie.
#pragma once

#include <cstdint>

#include "../ulma.hpp"
#include "atomic_write.hpp"

namespace ulma::store {

// A read-only mapping of a memory file whose size the sender can no longer change. The seals
// are what make the mapping safe to read: without them a file cut short under the reader would
// fault it.
class SealedBytes {
 public:
  // Refused with `io` unless `fd` is a regular file sealed against shrinking, growing and
  // writing whose size is exactly `size`.
  static Result<SealedBytes> map(int fd, std::uint64_t size);

  SealedBytes(SealedBytes&& o) noexcept;
  SealedBytes& operator=(SealedBytes&& o) noexcept;
  SealedBytes(const SealedBytes&) = delete;
  SealedBytes& operator=(const SealedBytes&) = delete;
  ~SealedBytes();

  ByteView view() const { return {data_, size_}; }

 private:
  SealedBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace ulma::store
