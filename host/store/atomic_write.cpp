#include "atomic_write.hpp"

#include <fcntl.h>
#include <linux/fs.h>  // RENAME_NOREPLACE
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

#include "names.hpp"

namespace ulma::store {

namespace {

std::atomic<SyncCall> sync_call{&::fsync};

int sync(int fd) { return sync_call.load()(fd); }

std::uint64_t now_nanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  if (ts.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

int rename_noreplace(int dir, const char* from, const char* to) {
  return static_cast<int>(::syscall(SYS_renameat2, dir, from, dir, to, RENAME_NOREPLACE));
}

int write_all(int fd, ByteView bytes) {
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

// A link the operator chose stays a link: the new contents replace the file it leads to (or
// are put where it leads, when nothing is there yet). A loop of links names no file.
Result<std::filesystem::path> followed_links(const std::filesystem::path& target) {
  constexpr int kMaxHops = 40;  // the system's own limit for one lookup
  std::filesystem::path p = target;
  for (int hop = 0; hop <= kMaxHops; ++hop) {
    struct stat st{};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::error_code ec;
    const std::filesystem::path to = std::filesystem::read_symlink(p, ec);
    if (ec) return UlmaError::io(ec);
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  return UlmaError::io_errno(ELOOP);
}

}  // namespace

SyncCall exchange_sync_call(SyncCall call) { return sync_call.exchange(call ? call : &::fsync); }

Result<TargetParts> split_target(const std::filesystem::path& target) {
  std::string text = target.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  const std::size_t slash = text.rfind('/');
  if (text.empty() || text == "/") return UlmaError::make("bad-path", "target has no parent directory");
  if (slash == std::string::npos) return TargetParts{".", text};
  return TargetParts{slash == 0 ? std::filesystem::path("/") : std::filesystem::path(text.substr(0, slash)),
                     text.substr(slash + 1)};
}

Result<PendingFile> PendingFile::write(const std::filesystem::path& folder, const std::string& for_name,
                                       ByteView bytes, const std::string* keep_mode_of) {
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return UlmaError::io_errno(errno);
  PendingFile pending(std::move(dir), temporary_name(for_name, now_nanoseconds()));

  Fd file(::openat(pending.dir_.get(), pending.temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file) {
    const int err = errno;
    pending.committed_ = true;  // nothing was created
    return UlmaError::io_errno(err);
  }
  if (keep_mode_of) {
    struct stat st{};
    if (::fstatat(pending.dir_.get(), keep_mode_of->c_str(), &st, 0) == 0 && S_ISREG(st.st_mode))
      ::fchmod(file.get(), st.st_mode & 07777);
  }
  int err = write_all(file.get(), bytes);
  // On the disk before it can take the target's name: a crash then leaves the old file or the
  // new one, never a new name over bytes the disk never got.
  if (err == 0 && sync(file.get()) != 0) err = errno;
  if (err == 0 && file.close_checked() != 0) err = errno;
  if (err != 0) return UlmaError::io_errno(err);  // the destructor removes the temporary file
  return pending;
}

PendingFile::~PendingFile() { discard(); }

void PendingFile::discard() {
  if (!committed_ && dir_) ::unlinkat(dir_.get(), temp_.c_str(), 0);
  committed_ = true;
}

Status PendingFile::sync_folder() {
  // Some file systems cannot flush a folder; the rename itself has then happened all the same.
  if (sync(dir_.get()) != 0 && errno != EINVAL) return UlmaError::io_errno(errno);
  return Unit{};
}

Status PendingFile::commit_replace(const std::string& name) {
  if (::renameat(dir_.get(), temp_.c_str(), dir_.get(), name.c_str()) != 0) {
    const int err = errno;
    discard();
    return UlmaError::io_errno(err);
  }
  committed_ = true;
  return sync_folder();
}

Result<bool> PendingFile::commit_if_free(const std::string& name) {
  if (rename_noreplace(dir_.get(), temp_.c_str(), name.c_str()) != 0) {
    int err = errno;
    if (err == EEXIST) return false;
    if (err != EINVAL && err != ENOSYS) {
      discard();
      return UlmaError::io_errno(err);
    }
    // No atomic no-replace rename here: a hard link refuses a taken name just as well.
    if (::linkat(dir_.get(), temp_.c_str(), dir_.get(), name.c_str(), 0) != 0) {
      err = errno;
      if (err == EEXIST) return false;
      discard();
      return UlmaError::io_errno(err);
    }
    ::unlinkat(dir_.get(), temp_.c_str(), 0);
  }
  committed_ = true;
  const Status synced = sync_folder();
  if (!synced.ok()) return synced.error();
  return true;
}

Status write_atomic(const std::filesystem::path& given, ByteView bytes) {
  Result<std::filesystem::path> target = followed_links(given);
  if (!target.ok()) return target.error();
  Result<TargetParts> parts = split_target(target.value());
  if (!parts.ok()) return parts.error();
  std::error_code ec;
  std::filesystem::create_directories(parts.value().folder, ec);
  if (ec) return UlmaError::io(ec);
  Result<PendingFile> pending = PendingFile::write(parts.value().folder, parts.value().name, bytes,
                                                   &parts.value().name);
  if (!pending.ok()) return pending.error();
  return pending.value().commit_replace(parts.value().name);
}

}  // namespace ulma::store
