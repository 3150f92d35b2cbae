// Saving into a shelf and routing a save to its target: the store operations behind the two
// save commands.
#pragma once

#include <string>

#include "../commands.hpp"
#include "atomic_write.hpp"

namespace ulma::store {

// {path, name, renamed}, members in that order.
struct SavedDocument {
  std::string path;
  std::string name;
  bool renamed = false;
  Json to_json() const;
};

// A shelf's folder under `root`, refused when it is a link that leads out of the root: the read
// guard would refuse what is kept there, so nothing is filed or listed there either.
Result<fs::path> shelf_inside_root(const fs::path& root, UlmaDir dir);

// Files the bytes into a shelf of the data root under a cleaned, unique name (or over the same
// name with `overwrite`).
Result<SavedDocument> save_document(const Environment& env, UlmaDir dir, const std::string& name,
                                    ByteView bytes, bool overwrite);

// A path target must be granted exactly as given and is always replaced; otherwise the shelf
// and name decide.
Result<SavedDocument> write_to_target(const UlmaState& state, const Environment& env,
                                      const WriteTarget& target, ByteView bytes);

inline constexpr std::string_view kNotGrantedMessage =
    "choose the destination through save_file_dialog before writing to it";

}  // namespace ulma::store
