#include "leftovers.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <memory>
#include <optional>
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

namespace {

long long nanoseconds_before(std::chrono::system_clock::time_point now, std::chrono::seconds age) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>((now - age).time_since_epoch()).count();
}

// Removes the regular file `name` of the folder `dfd` when it was last modified by `cutoff`.
bool remove_if_old(int dfd, const char* name, long long cutoff) {
  struct stat st {};
  if (::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
  const long long modified =
      static_cast<long long>(st.st_mtim.tv_sec) * 1000000000ll + st.st_mtim.tv_nsec;
  return modified <= cutoff && ::unlinkat(dfd, name, 0) == 0;
}

// The clock reading a temporary name carries, when it is one `temporary_name` can give.
std::optional<std::uint64_t> stamp_of(std::string_view name) {
  if (!is_temporary_name(name)) return std::nullopt;
  const std::string_view middle = name.substr(0, name.size() - 4);
  const std::string_view stamp = middle.substr(middle.rfind(kTemporaryMark) + kTemporaryMark.size());
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(stamp.data(), stamp.data() + stamp.size(), value);
  if (ec != std::errc() || end != stamp.data() + stamp.size()) return std::nullopt;
  return value;
}

}  // namespace

std::size_t remove_own_temporaries(const fs::path& document,
                                   std::chrono::system_clock::time_point now,
                                   std::chrono::seconds min_age) {
  std::error_code ec;
  const fs::path real = fs::canonical(document, ec);
  if (ec || !real.has_parent_path()) return 0;
  const std::string own = real.filename().native();
  std::unique_ptr<DIR, DirCloser> dir(::opendir(real.parent_path().c_str()));
  if (!dir) return 0;
  const long long cutoff = nanoseconds_before(now, min_age);
  const int dfd = ::dirfd(dir.get());
  std::size_t removed = 0;
  while (const dirent* e = ::readdir(dir.get())) {
    // Exactly the name a save of this document gave its temporary at that stamp.
    const std::optional<std::uint64_t> stamp = stamp_of(e->d_name);
    if (!stamp || temporary_name(own, *stamp) != e->d_name) continue;
    if (remove_if_old(dfd, e->d_name, cutoff)) ++removed;
  }
  return removed;
}

std::size_t remove_stale_temporaries(const std::filesystem::path& root,
                                     std::chrono::system_clock::time_point now,
                                     std::chrono::seconds min_age) {
  const long long cutoff = nanoseconds_before(now, min_age);
  std::size_t removed = 0;
  // Save As starts in the root, so a killed save can leave its temporary file there too.
  std::vector<fs::path> folders{root};
  for (UlmaDir shelf : kAllShelves) folders.push_back(shelf_folder(root, shelf));
  for (const fs::path& folder : folders) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) continue;
    const int dfd = ::dirfd(dir.get());
    while (const dirent* e = ::readdir(dir.get())) {
      if (is_temporary_name(e->d_name) && remove_if_old(dfd, e->d_name, cutoff)) ++removed;
    }
  }
  return removed;
}

}  // namespace ulma::store
