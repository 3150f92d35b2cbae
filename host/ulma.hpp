// The document store's shared core: the error record every command fails with, the data root
// and its six shelves, and the host state (grants and the pending launch document) with the read
// guard. Pure C++: no GTK, no GLib; the environment is injected so tests can stage any machine.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace ulma {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------------
// Error record

struct UlmaError {
  std::string code;
  std::string message;

  static UlmaError make(std::string code, std::string message);
  // A failed file-system operation: the system's text, then " (os error N)".
  static UlmaError io(const std::error_code& ec);
  static UlmaError io_errno(int err);

  // {"code": …, "message": …}, members in that order.
  Json to_json() const;
  bool operator==(const UlmaError&) const = default;
};

// A value or the error record; the store's failure channel (nothing here throws).
template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}           // NOLINT: implicit by design
  Result(UlmaError error) : v_(std::move(error)) {}   // NOLINT
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  const UlmaError& error() const { return std::get<1>(v_); }
  UlmaError& error() { return std::get<1>(v_); }

 private:
  std::variant<T, UlmaError> v_;
};

struct Unit {};
using Status = Result<Unit>;

// ---------------------------------------------------------------------------------------------
// Text of paths: bytes that are not valid UTF-8 become U+FFFD.

std::string lossy_text(std::string_view bytes);
inline std::string path_text(const fs::path& p) { return lossy_text(p.native()); }

// ---------------------------------------------------------------------------------------------
// Environment: what the data-root lookup reads. The system one reads the process environment
// (and the password database for a missing HOME); tests inject their own.

struct Environment {
  // Returns the variable's value, or nothing when it is unset.
  std::function<std::optional<std::string>(std::string_view name)> variable;
  // Names the application's own data folder ($XDG_DATA_HOME/<application id>).
  std::string application_id;

  static Environment system(std::string application_id);
  // A fixed environment, for tests and for ulma-hostctl's self-checks.
  static Environment fixed(std::vector<std::pair<std::string, std::string>> vars,
                           std::string application_id);
};

// ---------------------------------------------------------------------------------------------
// Data root and shelves

enum class UlmaDir { Sessions, Banks, RoomPrints, Recordings, Exports, Recovery };

inline constexpr UlmaDir kAllShelves[] = {UlmaDir::Sessions,   UlmaDir::Banks,
                                          UlmaDir::RoomPrints, UlmaDir::Recordings,
                                          UlmaDir::Exports,    UlmaDir::Recovery};

// Only the six exact keys decode ("sessions", "banks", "roomPrints", …); case matters.
std::optional<UlmaDir> parse_dir(std::string_view key);
std::string_view dir_key(UlmaDir d);
std::string_view dir_folder(UlmaDir d);  // "Sessions", "Room Prints", …

struct UlmaDirectories {
  std::string root, sessions, banks, room_prints, recordings, exports, recovery;
  // {root, sessions, banks, roomPrints, recordings, exports, recovery}, in that order.
  Json to_json() const;
};

// The documents folder (user-dirs.dirs), else $HOME/Documents, else the application data folder,
// each joined with "ULMA"; else `no-data-root` "unknown path". Looked up afresh on every call.
Result<fs::path> ulma_root(const Environment& env);
fs::path shelf_folder(const fs::path& root, UlmaDir d);
// Where a flavour that keeps no documents of its own starts its open dialog: the downloads
// folder, where a received file lands, else the documents folder, else home (each as
// user-dirs.dirs names it, else under $HOME); empty when none of them is there.
fs::path reading_start_folder(const Environment& env);
Result<UlmaDirectories> directories(const Environment& env);
// Creates the six shelves (with the root) in order, stopping at the first failure.
Result<UlmaDirectories> ensure_directories(const Environment& env);

// mkdir -p: a folder that already exists is success; anything else in the way is EEXIST.
std::error_code create_dir_all(const fs::path& p);

// ---------------------------------------------------------------------------------------------
// Path components: paths compare by their components, so repeated and trailing separators and
// inner "." components do not matter; case, ".." and links are not interpreted.

std::vector<std::string> path_components(std::string_view path);  // "/" first for an absolute path
std::string path_key(std::string_view path);
bool same_path(std::string_view a, std::string_view b);
bool has_parent_component(std::string_view path);  // any ".." component
// The components of `root` are a prefix of those of `path` (the root itself counts).
bool path_within(const fs::path& path, const fs::path& root);

// ---------------------------------------------------------------------------------------------
// Host state: grants and the pending launch document, each behind its own lock; no operation
// holds both. Grants only grow and are never saved.

class UlmaState {
 public:
  void grant(const fs::path& path);
  bool is_granted(const fs::path& path) const;

  // The page knows a path only as text, where a name that is not UTF-8 reads with U+FFFD. A
  // granted path of such a name is found again by that text, so a launch document, a dropped
  // or a picked file of any name opens and saves back by its real name. The text names its
  // own file when one exists, and nothing when two granted names read alike.
  fs::path named_by(const std::string& text) const;

  // A save-dialog path the dialog numbered ("dusk-2.ulma"): the first write to it answers
  // `renamed`, so the page can say the name was in use. Kept with the grants, under their lock.
  void note_renamed(const fs::path& path);
  bool take_renamed(const fs::path& path) const;

  void set_launch(fs::path path);
  std::optional<fs::path> take_launch();

 private:
  mutable std::mutex granted_mutex_;
  std::set<std::string> granted_;  // path_key of each grant
  mutable std::set<std::string> renamed_;  // consumed by the first write, hence mutable
  std::map<std::string, std::optional<fs::path>> by_text_;  // lossy text key -> the grant, or none

  mutable std::mutex launch_mutex_;
  std::optional<fs::path> launch_;
};

// The read guard: ".." refused, then the path must exist, then be granted (as given or in its
// canonical form) or lie within the canonical data root. Answers the canonical path.
Result<fs::path> guard_read(const UlmaState& state, const Environment& env, const fs::path& path);

inline constexpr std::string_view kTraversalMessage = "path traversal is not allowed";
inline constexpr std::string_view kOutsideMessage =
    "file is outside the ULMA folder \u2014 open it through a dialog first";

}  // namespace ulma
