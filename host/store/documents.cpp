/*
 * Routes a save to an exact path or to a shelf, and reports where the bytes went. A path needs a
 * grant and is written directly; a shelf save first finds the data root, then checks the shelf's
 * folder, then files the bytes. Those checks come before the write, so a refusal leaves the target
 * as it was.
 */
#include "documents.hpp"

#include "leftovers.hpp"
#include "names.hpp"
#include "saving.hpp"
#include "utf8.hpp"

namespace ulma::store {

namespace {

// The last component of a path target as the page is told it; "untitled" when there is none
// or it is not text.
std::string answered_name(const std::string& path) {
  // By the time this runs the bytes are written, so a name that cannot be shown gets a substitute
  // instead of turning a finished save into an error.
  Result<TargetParts> parts = split_target(path);
  if (!parts.ok()) return "untitled";
  const std::string& name = parts.value().name;
  if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name)) return "untitled";
  return name;
}

}  // namespace

Result<fs::path> shelf_inside_root(const fs::path& root, UlmaDir dir) {
  const fs::path folder = shelf_folder(root, dir);
  std::error_code ec;
  const fs::path real = fs::canonical(folder, ec);
  if (ec) return folder;  // nothing there yet: a save makes a folder of its own
  const fs::path real_root = fs::canonical(root, ec);
  // Both sides are resolved before they are compared, so a root that is itself reached through a
  // link still matches. If the root cannot be resolved, the shelf is refused. The answer is the
  // unresolved folder, which keeps the spelling under `root`.
  if (!ec && path_within(real, real_root)) return folder;
  return UlmaError::make("denied", "the " + std::string(dir_folder(dir)) +
                                       " folder leads outside the ULMA folder, so what is kept "
                                       "there could not be opened again; make it a folder of its "
                                       "own inside the ULMA folder");
}

Json SavedDocument::to_json() const {
  Json j = Json::object();
  j["path"] = path;
  j["name"] = name;
  j["renamed"] = renamed;
  return j;
}

Result<SavedDocument> save_document(const Environment& env, UlmaDir dir, const std::string& name,
                                    ByteView bytes, bool overwrite) {
  Result<fs::path> root = ulma_root(env);
  if (!root.ok()) return root.error();
  Result<fs::path> folder = shelf_inside_root(root.value(), dir);
  if (!folder.ok()) return folder.error();
  Result<Saved> saved = save_into_folder(folder.value(), name, bytes, overwrite);
  if (!saved.ok()) return saved.error();
  const Saved& s = saved.value();
  // The name reported is the one the save settled on, which can differ from the one asked for; the
  // cleaned request stands in only when that is empty.
  return SavedDocument{path_text(s.path), s.name.empty() ? sanitize_filename(name) : lossy_text(s.name), s.renamed};
}

Result<SavedDocument> write_to_target(const UlmaState& state, const Environment& env,
                                      const WriteTarget& target, ByteView bytes) {
  // A path wins when the target also has a shelf, and `overwrite` is not consulted for it.
  if (target.path) {
    const fs::path path = state.named_by(*target.path);
    if (!state.is_granted(path)) return UlmaError::make("denied", std::string(kNotGrantedMessage));
    Status written = write_atomic(path, bytes);
    // What earlier saves of this document left when they were killed goes with this one.
    remove_own_temporaries(path, std::chrono::system_clock::now());
    // Checked after the cleanup, which therefore runs for a failed write as well.
    if (!written.ok()) return written.error();
    // The renamed note is taken only after a successful write, so a failed save leaves it in place
    // for the next attempt.
    return SavedDocument{path_text(path), answered_name(path.native()), state.take_renamed(path)};
  }
  if (!target.dir) return UlmaError::make("bad-request", "either dir+name or path is required");
  if (!target.name) return UlmaError::make("bad-request", "name is required when writing to a shelf");
  return save_document(env, *target.dir, *target.name, bytes, target.overwrite);
}

}  // namespace ulma::store
