#include "documents.hpp"

#include "names.hpp"
#include "saving.hpp"
#include "utf8.hpp"

namespace ulma::store {

namespace {

// The last component of a path target as the page is told it; "untitled" when there is none
// or it is not text.
std::string answered_name(const std::string& path) {
  Result<TargetParts> parts = split_target(path);
  if (!parts.ok()) return "untitled";
  const std::string& name = parts.value().name;
  if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name)) return "untitled";
  return name;
}

}  // namespace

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
  Result<Saved> saved = save_into_folder(shelf_folder(root.value(), dir), name, bytes, overwrite);
  if (!saved.ok()) return saved.error();
  const Saved& s = saved.value();
  return SavedDocument{path_text(s.path), s.name.empty() ? sanitize_filename(name) : lossy_text(s.name), s.renamed};
}

Result<SavedDocument> write_to_target(const UlmaState& state, const Environment& env,
                                      const WriteTarget& target, ByteView bytes) {
  if (target.path) {
    const fs::path path = state.named_by(*target.path);
    if (!state.is_granted(path)) return UlmaError::make("denied", std::string(kNotGrantedMessage));
    Status written = write_atomic(path, bytes);
    if (!written.ok()) return written.error();
    return SavedDocument{path_text(path), answered_name(path.native()), state.take_renamed(path)};
  }
  if (!target.dir) return UlmaError::make("bad-request", "either dir+name or path is required");
  if (!target.name) return UlmaError::make("bad-request", "name is required when writing to a shelf");
  return save_document(env, *target.dir, *target.name, bytes, target.overwrite);
}

}  // namespace ulma::store
