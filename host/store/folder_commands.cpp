// Listing a shelf and revealing an item in the file manager.
#include <sys/stat.h>

#include "../commands.hpp"
#include "documents.hpp"
#include "listing.hpp"

namespace ulma {

namespace {

// `modified` is null when the time is unknown, so the page finds the same five-part shape minus
// nothing: the key is present either way.
Json entry_json(const store::Entry& e) {
  Json j = Json::object();
  j["path"] = e.path;
  j["name"] = e.name;
  j["bytes"] = e.bytes;
  j["modified"] = e.modified ? Json(*e.modified) : Json(nullptr);
  return j;
}

// A path with a NUL names nothing; the guard refuses it.
bool is_folder(const std::string& path) {
  struct stat st{};
  // The NUL test must come first: c_str() would end at it, and "/a\0b" would be examined as "/a".
  // stat follows links, so a link to a folder counts as one; a failed stat counts as no folder.
  return path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder may be shown when it lies at or under the data root, or was granted.
Result<fs::path> allowed_folder(const HostContext& ctx, const std::string& path) {
  Result<fs::path> root = ulma_root(ctx.env);
  if (!root.ok()) return root.error();
  std::error_code ec;
  // Resolved first, so a link is judged by where it leads and not by where it lies.
  const fs::path folder = fs::canonical(path, ec);
  if (ec) return UlmaError::make("not-found", "no such folder");
  fs::path canonical_root = fs::canonical(root.value(), ec);
  // A root that cannot be resolved, such as one not created yet, is compared as spelled, and a
  // granted folder can still be shown.
  if (ec) canonical_root = root.value();
  if (path_within(folder, canonical_root) || ctx.state.is_granted(folder)) return folder;
  return UlmaError::make("denied", "folder is outside the ULMA folder");
}

}  // namespace

Outcome list_recent_documents(HostContext& ctx, const ListRecentDocumentsArgs& args) {
  Result<fs::path> root = ulma_root(ctx.env);
  if (!root.ok()) return Outcome::error(std::move(root.error()));
  // A shelf folder that does not exist passes this check and lists as empty, not as an error.
  Result<fs::path> folder = store::shelf_inside_root(root.value(), args.dir);
  if (!folder.ok()) return Outcome::error(std::move(folder.error()));
  Result<std::vector<store::Entry>> entries =
      store::list_folder(folder.value(), store::effective_list_limit(args.limit));
  if (!entries.ok()) return Outcome::error(std::move(entries.error()));
  Json list = Json::array();
  // The order is kept, newest first.
  for (const auto& e : entries.value()) list.push_back(entry_json(e));
  return Outcome::value(std::move(list));
}

Outcome reveal_in_file_manager(HostContext& ctx, const RevealInFileManagerArgs& args) {
  const fs::path path = ctx.state.named_by(args.path);
  // Folders and files go by different rules. Whatever is not a folder, a missing path included,
  // goes to the read guard, which gives the refusal.
  Result<fs::path> item = is_folder(path) ? allowed_folder(ctx, path) : guard_read(ctx.state, ctx.env, path);
  if (!item.ok()) return Outcome::error(std::move(item.error()));
  // The file manager gets the path the check returned, not the one the page sent.
  Status shown = ctx.reveal.show_item(item.value());
  if (!shown.ok()) return Outcome::error(std::move(shown.error()));
  return Outcome::value(nullptr);
}

}  // namespace ulma
