/*
 * Maps a sealed memory file for reading and owns that mapping until destruction. map checks the
 * seals first and the size second, because only a sealed file is sure to keep the size fstat
 * reports. Moving hands the mapping over and leaves the source empty, so each mapping is unmapped
 * once.
 */
#include "sealed_bytes.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

namespace ulma::store {

namespace {

constexpr int kNeededSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

UlmaError not_whole() { return UlmaError::make("io", "the bytes did not arrive whole"); }

}  // namespace

Result<SealedBytes> SealedBytes::map(int fd, std::uint64_t size) {
  if (fd < 0) return not_whole();
  const int seals = ::fcntl(fd, F_GET_SEALS);
  if (seals < 0 || (seals & kNeededSeals) != kNeededSeals) return not_whole();
  struct stat st {};
  if (::fstat(fd, &st) != 0) return UlmaError::io_errno(errno);
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) != size) return not_whole();
  // mmap refuses a length of zero, so an empty file becomes a null view that the destructor skips.
  if (size == 0) return SealedBytes(nullptr, 0);
  void* p = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return UlmaError::io_errno(errno);
  return SealedBytes(static_cast<const std::uint8_t*>(p), static_cast<std::size_t>(size));
}

SealedBytes::SealedBytes(SealedBytes&& o) noexcept
    : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)) {}

SealedBytes& SealedBytes::operator=(SealedBytes&& o) noexcept {
  if (this != &o) {
    // The old mapping must go before its address is overwritten, or it would leak.
    if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    data_ = std::exchange(o.data_, nullptr);
    size_ = std::exchange(o.size_, 0);
  }
  return *this;
}

SealedBytes::~SealedBytes() {
  if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

}  // namespace ulma::store
