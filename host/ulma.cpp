/*
 * Finds the data root from an injected environment, creates the shelf folders below it and decides
 * which files may be read. Paths are compared by their components, through one normalised key that
 * grants, rename notes and the containment test all build on. guard_read joins the parts: it
 * checks the spelling, resolves the path on disk, asks UlmaState for a grant and only then
 * compares with the root. UlmaState guards its grants and rename notes with one mutex and the
 * launch path with another. Failures travel as UlmaError records with a short code and a message.
 */
#include "ulma.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace ulma {

// ---- error record ----------------------------------------------------------------------------

UlmaError UlmaError::make(std::string code, std::string message) {
  return UlmaError{std::move(code), std::move(message)};
}

UlmaError UlmaError::io(const std::error_code& ec) {
  // Only these two categories hold errno numbers here. A value from another category would get the
  // text of an unrelated system error, so such codes keep their own message.
  if (ec.category() == std::generic_category() || ec.category() == std::system_category()) {
    return io_errno(ec.value());
  }
  return make("io", ec.message());
}

UlmaError UlmaError::io_errno(int err) {
  char buf[256];
  // The text may be a static string that leaves buf untouched, so the returned pointer has to be
  // used and not the buffer.
  const char* text = strerror_r(err, buf, sizeof buf);  // GNU form: returns the text
  return make("io", std::string(text) + " (os error " + std::to_string(err) + ")");
}

Json UlmaError::to_json() const {
  Json j = Json::object();
  j["code"] = code;
  j["message"] = message;
  return j;
}

// ---- text ------------------------------------------------------------------------------------

std::string lossy_text(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // char may be signed; without the cast, bytes from 0x80 up would compare as negative and miss
  // every range below.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char lead = byte(i);
    std::size_t need = 0;
    // These bounds apply to the second byte only; later bytes need just the 10xxxxxx pattern.
    // Leads that match no branch, such as 0x80 or 0xC0, keep need at 0 and are replaced one byte
    // at a time.
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2;
      // The narrowed bounds shut out overlong forms (0xE0, 0xF0), surrogates (0xED) and code
      // points above U+10FFFF (0xF4).
      if (lead == 0xE0) lo = 0xA0;
      if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3;
      if (lead == 0xF0) lo = 0x90;
      if (lead == 0xF4) hi = 0x8F;
    }
    // Count the valid prefix; a broken sequence is replaced by one U+FFFD as a whole.
    std::size_t got = 1;
    // got counts the lead as well. For E2 80 at the end of the text, need is 2 and the loop stops
    // with got at 2, short of the 3 a whole sequence takes, so both bytes become one mark.
    for (; need > 0 && got <= need && i + got < s.size(); ++got) {
      const unsigned char c = byte(i + got);
      if (got == 1 ? (c < lo || c > hi) : (c & 0xC0) != 0x80) break;
    }
    if (need > 0 && got == need + 1) {
      out.append(s.substr(i, got));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    // The byte that broke a sequence is not consumed: E2 41 gives one mark and then "A". got is at
    // least 1, so the loop always moves on.
    i += got;
  }
  return out;
}

// ---- environment -----------------------------------------------------------------------------

Environment Environment::system(std::string application_id) {
  Environment env;
  env.application_id = std::move(application_id);
  env.variable = [](std::string_view name) -> std::optional<std::string> {
    const std::string key(name);
    // A variable that is set but empty is returned as an empty string, so HOME="" does not reach
    // the password database below.
    if (const char* v = std::getenv(key.c_str())) return std::string(v);
    if (key == "HOME") {
      // No HOME: the password database's home folder, as the C library would give it.
      std::vector<char> buf(16384);
      passwd pw{};
      passwd* found = nullptr;
      if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
          found->pw_dir && *found->pw_dir) {
        return std::string(found->pw_dir);
      }
    }
    return std::nullopt;
  };
  return env;
}

Environment Environment::fixed(std::vector<std::pair<std::string, std::string>> vars,
                               std::string application_id) {
  Environment env;
  env.application_id = std::move(application_id);
  // Copies of the environment share this one table through the pointer. If a name is listed twice,
  // the first pair is kept.
  auto table = std::make_shared<std::map<std::string, std::string, std::less<>>>(vars.begin(),
                                                                                 vars.end());
  env.variable = [table](std::string_view name) -> std::optional<std::string> {
    auto it = table->find(name);
    if (it == table->end()) return std::nullopt;
    return it->second;
  };
  return env;
}

// ---- shelves ---------------------------------------------------------------------------------

namespace {
struct ShelfName {
  UlmaDir dir;
  std::string_view key;
  std::string_view folder;
};
// The rows must stand in the order of UlmaDir's values, because shelf() uses the value as an
// index. A row out of place would give a shelf another one's key and folder.
constexpr ShelfName kShelves[] = {
    {UlmaDir::Sessions, "sessions", "Sessions"},
    {UlmaDir::Banks, "banks", "Banks"},
    {UlmaDir::RoomPrints, "roomPrints", "Room Prints"},
    {UlmaDir::Recordings, "recordings", "Recordings"},
    {UlmaDir::Exports, "exports", "Exports"},
    {UlmaDir::Recovery, "recovery", "Recovery"},
};
const ShelfName& shelf(UlmaDir d) { return kShelves[static_cast<int>(d)]; }
}  // namespace

std::optional<UlmaDir> parse_dir(std::string_view key) {
  for (const auto& s : kShelves) {
    if (s.key == key) return s.dir;
  }
  return std::nullopt;
}
std::string_view dir_key(UlmaDir d) { return shelf(d).key; }
std::string_view dir_folder(UlmaDir d) { return shelf(d).folder; }

Json UlmaDirectories::to_json() const {
  Json j = Json::object();
  j["root"] = root;
  j["sessions"] = sessions;
  j["banks"] = banks;
  j["roomPrints"] = room_prints;
  j["recordings"] = recordings;
  j["exports"] = exports;
  j["recovery"] = recovery;
  return j;
}

// ---- data root -------------------------------------------------------------------------------

namespace {

// A folder of user-dirs.dirs (XDG_DOCUMENTS_DIR, …): a quoted value, "$HOME/…" or an absolute
// path. A value that is the home folder itself means the folder is switched off, as
// xdg-user-dirs defines it.
std::optional<fs::path> from_user_dirs(const Environment& env, const fs::path& home,
                                       std::string_view key) {
  fs::path config;
  // A relative XDG_CONFIG_HOME is treated as unset. With an absolute one the file can be read even
  // when there is no home folder.
  if (auto x = env.variable("XDG_CONFIG_HOME"); x && !x->empty() && x->front() == '/') {
    config = *x;
  } else if (!home.empty()) {
    config = home / ".config";
  } else {
    return std::nullopt;
  }
  std::ifstream in(config / "user-dirs.dirs");
  if (!in) return std::nullopt;
  std::string line;
  std::optional<fs::path> found;
  while (std::getline(in, line)) {
    std::string_view l(line);
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    if (!l.starts_with(key)) continue;
    l.remove_prefix(key.size());
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    // The prefix test above also accepts longer names that begin with the key; requiring "=" next
    // drops them.
    if (l.empty() || l.front() != '=') continue;
    l.remove_prefix(1);
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    if (l.empty() || l.front() != '"') continue;
    l.remove_prefix(1);
    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < l.size(); ++i) {
      if (l[i] == '\\' && i + 1 < l.size()) {
        // A backslash makes the next character literal, so an escaped quote does not end the
        // value.
        value.push_back(l[++i]);
      } else if (l[i] == '"') {
        closed = true;
        break;
      } else {
        value.push_back(l[i]);
      }
    }
    if (!closed) continue;
    fs::path p;
    if (value.starts_with("$HOME")) {
      if (home.empty()) continue;
      std::string rest = value.substr(5);
      // Only $HOME itself is expanded: "$HOMER/x" leaves "R/x" and is skipped.
      if (!rest.empty() && rest.front() != '/') continue;
      // The strings are joined directly because rest starts with a slash, and fs::path's "/"
      // operator would let such a part replace the home folder.
      p = home.string() + rest;
    } else if (!value.empty() && value.front() == '/') {
      p = value;
    } else {
      continue;
    }
    // Lines skipped above do not clear a value found earlier.
    found = p;  // the last assignment wins, as in a shell
  }
  // With home /home/a, the value "$HOME/" becomes "/home/a/", which has the same key as the home
  // folder, so the caller gets nothing and uses its own fallback.
  if (found && !home.empty() && same_path(found->native(), home.native())) return std::nullopt;
  return found;
}

// Gives an empty path when HOME is unset, empty or relative; callers test for that before they
// append to it.
fs::path home_of(const Environment& env) {
  if (auto h = env.variable("HOME"); h && !h->empty() && h->front() == '/') return *h;
  return {};
}

}  // namespace

// Takes the first folder that exists, downloads before documents. The fallback name is used only
// when no folder is configured: a configured one that is missing leads on to the next pair. The
// home folder comes last, and the result is empty if that is no directory either.
fs::path reading_start_folder(const Environment& env) {
  const fs::path home = home_of(env);
  std::error_code ec;
  for (const auto& [key, fallback] : {std::pair{"XDG_DOWNLOAD_DIR", "Downloads"},
                                      std::pair{"XDG_DOCUMENTS_DIR", "Documents"}}) {
    std::optional<fs::path> folder = from_user_dirs(env, home, key);
    if (!folder && !home.empty()) folder = home / fallback;
    if (folder && fs::is_directory(*folder, ec)) return *folder;
  }
  return fs::is_directory(home, ec) ? home : fs::path();
}

// Only works out the path; it neither creates the folder nor checks that it exists. XDG_DATA_HOME
// counts only when there is no documents entry and no home folder, and then an application id is
// needed too.
Result<fs::path> ulma_root(const Environment& env) {
  const fs::path home = home_of(env);
  if (auto docs = from_user_dirs(env, home, "XDG_DOCUMENTS_DIR")) return *docs / "ULMA";
  if (!home.empty()) return home / "Documents" / "ULMA";
  fs::path data;
  if (auto x = env.variable("XDG_DATA_HOME"); x && !x->empty() && x->front() == '/') {
    data = *x;
  }
  if (!data.empty() && !env.application_id.empty()) {
    return data / env.application_id / "ULMA";
  }
  return UlmaError::make("no-data-root", "unknown path");
}

fs::path shelf_folder(const fs::path& root, UlmaDir d) { return root / dir_folder(d); }

Result<UlmaDirectories> directories(const Environment& env) {
  auto root = ulma_root(env);
  if (!root) return root.error();
  const fs::path& r = root.value();
  // The values are positional, so their order has to follow the fields of the struct.
  return UlmaDirectories{
      path_text(r),
      path_text(shelf_folder(r, UlmaDir::Sessions)),
      path_text(shelf_folder(r, UlmaDir::Banks)),
      path_text(shelf_folder(r, UlmaDir::RoomPrints)),
      path_text(shelf_folder(r, UlmaDir::Recordings)),
      path_text(shelf_folder(r, UlmaDir::Exports)),
      path_text(shelf_folder(r, UlmaDir::Recovery)),
  };
}

std::error_code create_dir_all(const fs::path& p) {
  if (p.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
  struct stat st{};
  // stat follows links, so a link to a directory counts as one. Anything else at this path is
  // reported as file_exists.
  if (::stat(p.c_str(), &st) == 0) {
    return S_ISDIR(st.st_mode) ? std::error_code{} : std::make_error_code(std::errc::file_exists);
  }
  const fs::path parent = p.parent_path();
  // The recursion ends at the first existing ancestor, at an empty parent for a relative path, or
  // at "/", which is its own parent.
  if (!parent.empty() && parent != p) {
    if (auto ec = create_dir_all(parent)) return ec;
  }
  if (::mkdir(p.c_str(), 0777) == 0) return {};
  // Saved at once, because the stat below may overwrite errno.
  const int err = errno;
  // Someone else made it meanwhile, or it is the root of a path ending in "/".
  if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
  return {err, std::generic_category()};
}

// Stops at the first shelf that fails and leaves those already made in place, so it can simply be
// called again.
Result<UlmaDirectories> ensure_directories(const Environment& env) {
  auto root = ulma_root(env);
  if (!root) return root.error();
  for (UlmaDir d : kAllShelves) {
    if (auto ec = create_dir_all(shelf_folder(root.value(), d))) return UlmaError::io(ec);
  }
  return directories(env);
}

// ---- path components -------------------------------------------------------------------------

std::vector<std::string> path_components(std::string_view path) {
  // "/a//b/./c/" becomes "/", "a", "b", "c", and an empty text gives no components. ".." is kept
  // as a component, since the text alone cannot tell where it leads once links are involved.
  std::vector<std::string> out;
  if (!path.empty() && path.front() == '/') out.emplace_back("/");
  std::size_t i = 0;
  bool first = true;
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (!part.empty()) {
      // A leading "." of a relative path is kept ("./a" is not "a"); inner ones vanish.
      if (part != "." || (first && out.empty())) out.emplace_back(part);
      first = false;
    }
    i = j + 1;
  }
  return out;
}

std::string path_key(std::string_view path) {
  std::string key;
  for (const auto& c : path_components(path)) {
    // The root component already is a slash; without this test "/a" would get the key "//a".
    if (!key.empty() && key != "/") key.push_back('/');
    key += c;
  }
  return key;
}

bool same_path(std::string_view a, std::string_view b) { return path_key(a) == path_key(b); }

bool has_parent_component(std::string_view path) {
  for (const auto& c : path_components(path)) {
    if (c == "..") return true;
  }
  return false;
}

// Compares whole components, so /h/ULMA2 is not within /h/ULMA, and a folder lies within itself.
// Links and ".." are not resolved here, which is why guard_read passes resolved paths. A root
// without components contains every path.
bool path_within(const fs::path& path, const fs::path& root) {
  const auto p = path_components(path.native());
  const auto r = path_components(root.native());
  if (r.size() > p.size()) return false;
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (p[i] != r[i]) return false;
  }
  return true;
}

// ---- host state ------------------------------------------------------------------------------

void UlmaState::grant(const fs::path& path) {
  std::string key = path_key(path.native());
  const std::string text = path_text(path);
  std::lock_guard lock(granted_mutex_);
  if (text != path.native()) {
    auto [it, fresh] = by_text_.emplace(path_key(text), path);
    // When two different granted paths share one text, the entry is emptied and stays so, because
    // the text no longer tells which is meant. Granting the same path again leaves it as it is.
    if (!fresh && it->second && path_key(it->second->native()) != key) it->second.reset();
  }
  granted_.insert(std::move(key));
}

fs::path UlmaState::named_by(const std::string& text) const {
  std::error_code ec;
  // An entry on disk under exactly this name wins over the table, even a dangling link, as
  // symlink_status does not follow it. An error other than absence also returns the text
  // unchanged.
  if (fs::symlink_status(text, ec).type() != fs::file_type::not_found) return text;
  std::lock_guard lock(granted_mutex_);
  auto it = by_text_.find(path_key(text));
  return it != by_text_.end() && it->second ? *it->second : fs::path(text);
}

// Matches this one path, not what lies below it: granting a folder does not admit its files.
bool UlmaState::is_granted(const fs::path& path) const {
  std::string key = path_key(path.native());
  std::lock_guard lock(granted_mutex_);
  return granted_.count(key) > 0;
}

void UlmaState::note_renamed(const fs::path& path) {
  std::string key = path_key(path.native());
  std::lock_guard lock(granted_mutex_);
  renamed_.insert(std::move(key));
}

bool UlmaState::take_renamed(const fs::path& path) const {
  const std::string key = path_key(path.native());
  std::lock_guard lock(granted_mutex_);
  // Looks up and forgets in one step under the lock, so a note is consumed by a single caller.
  return renamed_.erase(key) > 0;
}

void UlmaState::set_launch(fs::path path) {
  std::lock_guard lock(launch_mutex_);
  launch_ = std::move(path);
}

std::optional<fs::path> UlmaState::take_launch() {
  std::lock_guard lock(launch_mutex_);
  std::optional<fs::path> out;
  // The swap leaves launch_ empty, so the path is handed out once and later calls get nothing
  // until it is set again.
  out.swap(launch_);
  return out;
}

// ---- read guard ------------------------------------------------------------------------------

Result<fs::path> guard_read(const UlmaState& state, const Environment& env, const fs::path& path) {
  const auto not_found = [&]() { return UlmaError::make("not-found", "no file at " + path_text(path)); };
  // The system stops reading a path at its first NUL, so such a text names no file of its own.
  if (path.empty() || path.native().find('\0') != std::string::npos) return not_found();
  // Comes before any look at the disk or the grants, so a ".." is refused even where it would stay
  // inside the root.
  if (has_parent_component(path.native())) {
    return UlmaError::make("denied", std::string(kTraversalMessage));
  }
  std::error_code ec;
  // Follows every link and fails if the path does not exist; found records which of the two
  // happened.
  const fs::path canonical = fs::canonical(path, ec);
  const bool found = !ec;
  if (state.is_granted(path) || (found && state.is_granted(canonical))) {
    if (!found) return not_found();
    return canonical;
  }
  auto root = ulma_root(env);
  if (!root) return root.error();
  if (found) {
    // The root is resolved as well, since a linked Documents folder would otherwise never match
    // the resolved file. If the root does not exist, ec is set and the read is denied.
    const fs::path canonical_root = fs::canonical(root.value(), ec);
    if (!ec && path_within(canonical, canonical_root)) return canonical;
  } else {
    // Whether a path outside the root exists is not the page's to learn: only one within the
    // root (or granted) is told apart as missing.
    std::error_code root_ec;
    // Resolves the part of the path that exists and keeps the rest as text, so a missing file can
    // still be placed. A link on the way that leaves the root therefore ends in denied, not in
    // not-found.
    const fs::path near = fs::weakly_canonical(path, ec);
    const fs::path near_root = fs::weakly_canonical(root.value(), root_ec);
    if (!ec && !root_ec && path_within(near, near_root)) return not_found();
  }
  return UlmaError::make("denied", std::string(kOutsideMessage));
}

}  // namespace ulma
