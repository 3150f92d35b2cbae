// Filing bytes into a folder under a cleaned, unique name.
#pragma once

#include <filesystem>
#include <string>

#include "atomic_write.hpp"
#include "../ulma.hpp"

namespace ulma::store {

struct Saved {
  std::filesystem::path path;
  std::string name;
  bool renamed = false;  // a number had to be added to find a free name
};

// Creates `folder` if needed, cleans `proposed`, and writes atomically: over a file of the same
// name with `overwrite`, otherwise under the first free name (name, name-2, … name-9999). A name
// taken between the check and the rename is never replaced; the next free one is used.
Result<Saved> save_into_folder(const std::filesystem::path& folder, const std::string& proposed,
                               ByteView bytes, bool overwrite);

}  // namespace ulma::store
