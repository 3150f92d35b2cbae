// Whether the website data store is still writing, seen from outside the process that writes:
// its SQLite databases run in WAL mode, where a writer holds an fcntl lock on byte 120 of the
// database's "-shm" file for the whole transaction. Asking with F_GETLK takes no lock, so the
// writer is never held up.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace ulma {

inline constexpr off_t kWalWriteLockByte = 120;

inline bool sqlite_writer_active(const std::filesystem::path& shm) {
  const int fd = ::open(shm.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kWalWriteLockByte;
  lock.l_len = 1;
  const bool held = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  // This process holds no lock on the file, so closing it releases nothing of anyone's.
  ::close(fd);
  return held;
}

// True while any database under `folder` has a write transaction open.
inline bool store_writing(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    std::error_code type_ec;
    if (p.native().ends_with("-shm") && it->is_regular_file(type_ec) && sqlite_writer_active(p)) {
      return true;
    }
  }
  return false;
}

}  // namespace ulma
