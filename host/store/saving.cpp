#include "saving.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "names.hpp"

namespace ulma::store {

namespace {

// Free when nothing can be queried there, a link to nothing included.
bool looks_free(const std::filesystem::path& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) != 0;
}

}  // namespace

Result<Saved> save_into_folder(const std::filesystem::path& folder, const std::string& proposed,
                               ByteView bytes, bool overwrite) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return UlmaError::io(ec);
  const std::string cleaned = sanitize_filename(proposed);

  Result<PendingFile> pending = PendingFile::write(folder, cleaned, bytes, overwrite ? &cleaned : nullptr);
  if (!pending.ok()) return pending.error();

  if (overwrite) {
    const Status done = pending.value().commit_replace(cleaned);
    if (!done.ok()) return done.error();
    return Saved{folder / cleaned, cleaned, false};
  }
  for (int n = kFirstNumber - 1; n <= kLastNumber; ++n) {
    const std::string name = n < kFirstNumber ? cleaned : numbered_name(cleaned, n);
    if (!looks_free(folder / name)) continue;
    Result<bool> taken = pending.value().commit_if_free(name);
    if (!taken.ok()) return taken.error();
    if (taken.value()) return Saved{folder / name, name, name != cleaned};
  }
  // Every name up to the last number is in use: refuse rather than replace one.
  return UlmaError::io_errno(EEXIST);
}

}  // namespace ulma::store
