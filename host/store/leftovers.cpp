#include "leftovers.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "../ulma.hpp"
#include "names.hpp"
#include "utf8.hpp"

namespace ulma::store {

namespace {

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_temporary_name(std::string_view name) {
  constexpr std::string_view kTail = ".tmp";
  if (name.size() < 1 + kTemporaryMark.size() + 1 + kTail.size() || name.front() != '.' ||
      !name.ends_with(kTail)) {
    return false;
  }
  const std::string_view middle = name.substr(1, name.size() - 1 - kTail.size());  // name, mark, stamp
  const std::size_t mark = middle.rfind(kTemporaryMark);
  if (mark == std::string_view::npos) return false;
  // The store writes the target's name there, "ulma" when it has none or an unreadable one.
  const std::string_view base = middle.substr(0, mark);
  if (base.empty() || !is_valid_utf8(base)) return false;
  // The clock in nanoseconds: 19 or 20 digits for any time since 2001, "0" for a clock that
  // reads before 1970. "5" or "42" is no stamp the store writes.
  const std::string_view stamp = middle.substr(mark + kTemporaryMark.size());
  for (char c : stamp) {
    if (!is_digit(c)) return false;
  }
  return stamp == "0" || ((stamp.size() == 19 || stamp.size() == 20) && stamp.front() != '0');
}

std::size_t remove_stale_temporaries(const std::filesystem::path& root,
                                     std::chrono::system_clock::time_point now,
                                     std::chrono::seconds min_age) {
  const auto cutoff =
      std::chrono::duration_cast<std::chrono::nanoseconds>((now - min_age).time_since_epoch())
          .count();
  std::size_t removed = 0;
  // Save As starts in the root, so a killed save can leave its temporary file there too.
  std::vector<fs::path> folders{root};
  for (UlmaDir shelf : kAllShelves) folders.push_back(shelf_folder(root, shelf));
  for (const fs::path& folder : folders) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) continue;
    const int dfd = ::dirfd(dir.get());
    while (const dirent* e = ::readdir(dir.get())) {
      if (!is_temporary_name(e->d_name)) continue;
      struct stat st {};
      if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        continue;
      const long long modified =
          static_cast<long long>(st.st_mtim.tv_sec) * 1000000000ll + st.st_mtim.tv_nsec;
      if (modified > cutoff) continue;
      if (::unlinkat(dfd, e->d_name, 0) == 0) ++removed;
    }
  }
  return removed;
}

}  // namespace ulma::store
