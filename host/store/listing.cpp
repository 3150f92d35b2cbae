/*
 * Lists the visible regular files of one folder, newest first. Entries are examined relative to
 * the open directory, and all of them are collected and sorted before the cut, so the limit drops
 * the oldest.
 */
#include "listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>


namespace ulma::store {

namespace {

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

// A time before 1970 has no unsigned form and counts as unknown. 5 s and 250000000 ns give 5250.
std::optional<std::uint64_t> modified_ms(const struct stat& st) {
  if (st.st_mtim.tv_sec < 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000u +
         static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 1000000u;
}

}  // namespace

std::size_t effective_list_limit(std::optional<std::uint64_t> requested) {
  if (!requested) return kDefaultListLimit;
  // The minimum is taken in 64 bits, before the cast could narrow a huge request. Zero stays zero
  // and gives an empty list.
  return static_cast<std::size_t>(std::min<std::uint64_t>(*requested, kMaxListLimit));
}

Result<std::vector<Entry>> list_folder(const std::filesystem::path& folder, std::size_t limit) {
  struct stat st{};
  // A folder that cannot be examined, such as a shelf not made yet, is an empty list; one that
  // exists but cannot be opened is an error.
  if (::stat(folder.c_str(), &st) != 0) return std::vector<Entry>{};

  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return UlmaError::io_errno(errno);
  const int dfd = ::dirfd(dir.get());
  const std::string base = folder.native().empty() || folder.native().back() == '/' ? folder.native()
                                                                                     : folder.native() + "/";
  std::vector<Entry> entries;
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(dir.get());
    if (!d) break;  // the end, or an entry that cannot be read: what was read stands
    // The raw name is kept for the system calls, because the lossy text may no longer match the
    // file on disk.
    const std::string raw = d->d_name;
    std::string name = lossy_text(raw);
    if (name.empty() || name.front() == '.') continue;
    struct stat kind{};
    // Links are followed here, so a link to a regular file is listed, while a broken link or one
    // to a folder is skipped.
    if (::fstatat(dfd, raw.c_str(), &kind, 0) != 0 || !S_ISREG(kind.st_mode)) continue;
    Entry e{lossy_text(base + raw), std::move(name), 0, std::nullopt};
    struct stat own{};
    // Size and time are read without following, so for a link they describe the link itself.
    if (::fstatat(dfd, raw.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0) {
      e.bytes = static_cast<std::uint64_t>(own.st_size);
      e.modified = modified_ms(own);
    }
    entries.push_back(std::move(e));
  }
  // Entries without a time go last, and equal ones keep the order in which they were read.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.modified && b.modified) return *a.modified > *b.modified;
    return a.modified.has_value() && !b.modified.has_value();
  });
  if (entries.size() > limit) entries.resize(limit);
  return entries;
}

}  // namespace ulma::store
