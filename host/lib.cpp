// Flavour identities, the launch scan, and the work of the setup hook and of a second launch.
#include "lib.hpp"

#include <sys/stat.h>

#include "store/leftovers.hpp"
#include "store/names.hpp"

namespace ulma {

const Flavour& studio_flavour() {
  static const Flavour f{"studio", "ULMA Studio", "ulma-studio", "io.quietmere.UlmaStudio",
                         "0.2.0", true};
  return f;
}

const Flavour& player_flavour() {
  static const Flavour f{"player", "VASK Player", "vask-player", "io.quietmere.VaskPlayer",
                         "0.2.0", false};
  return f;
}

namespace {

// The extension of the last component, trailing separators ignored; a component that begins
// with "." and holds no other "." has none.
std::optional<std::string_view> last_extension(std::string_view arg) {
  while (!arg.empty() && arg.back() == '/') arg.remove_suffix(1);
  const auto slash = arg.rfind('/');
  std::string_view name = slash == std::string_view::npos ? arg : arg.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

bool is_ulma_extension(std::string_view ext) {
  return store::ascii_iequals(ext, "ulma");
}

bool names_regular_file(const fs::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::optional<std::string> ulma_path_from_args(const std::vector<std::string>& args,
                                               const fs::path& cwd) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!a.empty() && a.front() == '-') continue;
    auto ext = last_extension(a);
    if (!ext || !is_ulma_extension(*ext)) continue;
    const fs::path p(a);
    if (!names_regular_file(p.is_absolute() ? p : cwd / p)) continue;
    return a;
  }
  return std::nullopt;
}

std::optional<fs::path> launch_document(const std::vector<std::string>& args, const fs::path& cwd) {
  auto doc = ulma_path_from_args(args, cwd);
  if (!doc) return std::nullopt;
  const fs::path p(*doc);
  const fs::path absolute = p.is_absolute() || cwd.empty() ? p : cwd / p;
  // The file exists (the scan saw it); only a race can make this fail, and then the best we
  // can do is the path without its "." and ".." steps.
  std::error_code ec;
  fs::path canonical = fs::canonical(absolute, ec);
  if (ec) canonical = absolute.lexically_normal();
  return canonical;
}

void setup_hook(UlmaState& state, const Environment& env, const std::vector<std::string>& args,
                const fs::path& cwd, const std::function<void(const std::string&)>& warn,
                bool keeps_documents) {
  if (keeps_documents) {
    if (auto made = ensure_directories(env); !made) {
      warn("ULMA: could not prepare the data folders: " + made.error().message);
    }
    // Saves killed between write and rename leave their temporaries; nothing else removes them.
    if (auto root = ulma_root(env)) {
      store::remove_stale_temporaries(root.value(), std::chrono::system_clock::now());
    }
  }
  if (auto doc = launch_document(args, cwd)) {
    state.grant(*doc);
    state.set_launch(*doc);
  }
}

std::optional<std::string> second_launch_document(UlmaState& state,
                                                  const std::vector<std::string>& args,
                                                  const fs::path& cwd) {
  // The running instance has its own working directory: a relative name of the second launch
  // is resolved against the folder it was typed in, so the page reads the file that was meant.
  auto doc = launch_document(args, cwd);
  if (!doc) return std::nullopt;
  state.grant(*doc);
  return path_text(*doc);
}

}  // namespace ulma
