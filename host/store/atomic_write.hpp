// Atomic replacement of a file: the bytes go to a temporary sibling, reach the disk, and only
// then take the target's name, so a reader sees the old file or the new one, never a part.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "fd.hpp"
#include "../ulma.hpp"

namespace ulma::store {

using ByteView = std::span<const std::uint8_t>;

// The parent folder and last component of a write target. A relative name without a folder
// lives in the current folder; only an empty path or a root has no parent.
struct TargetParts {
  std::filesystem::path folder;
  std::string name;
};
Result<TargetParts> split_target(const std::filesystem::path& target);

// A temporary file written and flushed in a folder, waiting to take a name there. Dropping it
// uncommitted removes the temporary file.
class PendingFile {
 public:
  // `for_name` only shapes the temporary name. `keep_mode_of` names a file in the folder whose
  // permission bits the new file takes over when it exists.
  static Result<PendingFile> write(const std::filesystem::path& folder, const std::string& for_name,
                                   ByteView bytes, const std::string* keep_mode_of = nullptr);

  PendingFile(PendingFile&&) noexcept = default;
  PendingFile& operator=(PendingFile&&) noexcept = default;
  ~PendingFile();

  // Replaces whatever `name` holds.
  Status commit_replace(const std::string& name);
  // Takes `name` only while it is free; false when something is already there.
  Result<bool> commit_if_free(const std::string& name);

  const std::string& temporary() const { return temp_; }

 private:
  PendingFile(Fd dir, std::string temp) : dir_(std::move(dir)), temp_(std::move(temp)) {}
  Status sync_folder();
  void discard();

  Fd dir_;
  std::string temp_;
  bool committed_ = false;
};

// The call that puts a file's or a folder's state on the disk (fsync). A seam for tests, which
// count the syncs (a killed process leaves the page cache, so no crash test can see one
// missing); answers the call it replaces.
using SyncCall = int (*)(int fd);
SyncCall exchange_sync_call(SyncCall call);

// Creates the parent folders, then writes `bytes` to `target` through a temporary sibling,
// keeping the permission bits of a file it replaces. A target that is a symbolic link keeps
// it: the write happens where the link leads.
Status write_atomic(const std::filesystem::path& target, ByteView bytes);

}  // namespace ulma::store
