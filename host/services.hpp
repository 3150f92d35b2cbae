// The two platform services the command bodies reach: file dialogs and revealing an item in the
// file manager. The interfaces belong to the core; their GTK/D-Bus implementations live in
// shell/ (native_services.hpp), and tests pass fakes.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ulma.hpp"

namespace ulma {

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot, e.g. "ulma"
};

// The save dialog's answer: the chosen local path, and whether it was numbered to stay clear of
// a file the operator was never asked about (the dialog appended the filter's extension).
struct SaveChoice {
  std::filesystem::path path;
  bool renamed = false;
};

class DialogService {
 public:
  virtual ~DialogService() = default;

  // Both dialogs start in `folder` (the ULMA folder); an empty one leaves it to the system.
  // Shows an open dialog and returns at once; `done` runs later on the main loop with the picked
  // local paths in the dialog's order (empty when cancelled; items that are not local files are
  // left out) or a `dialog-failed` error. An empty `filters` offers every file.
  using OpenDone = std::function<void(Result<std::vector<std::filesystem::path>>)>;
  virtual void open_files(const std::vector<DialogFilter>& filters, bool multiple,
                          const std::filesystem::path& folder, OpenDone done) = 0;

  // Shows a save dialog proposing `default_name`; `done` receives the chosen local path, nothing
  // when cancelled (or when the choice is not a local path), or a `dialog-failed` error.
  using SaveDone = std::function<void(Result<std::optional<SaveChoice>>)>;
  virtual void save_file(const std::vector<DialogFilter>& filters, const std::string& default_name,
                         const std::filesystem::path& folder, SaveDone done) = 0;
};

class RevealService {
 public:
  virtual ~RevealService() = default;
  // Shows the item selected in its folder; a failure is `reveal-failed` with the service's text.
  virtual Status show_item(const std::filesystem::path& canonical) = 0;
};

}  // namespace ulma
