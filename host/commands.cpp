// The bodies that need nothing but the host state and the data root: the launch document and the
// two directory reports.
#include "commands.hpp"

#include <iostream>

namespace ulma {

Outcome command_failure(std::string_view command, std::string_view what) {
  std::cerr << "ULMA: " << command << " failed: " << what << std::endl;
  std::string code = "io";
  if (command == "open_file_dialog" || command == "save_file_dialog") code = "dialog-failed";
  if (command == "reveal_in_file_manager") code = "reveal-failed";
  return Outcome::error(UlmaError::make(std::move(code), std::string(what)));
}

DialogFilter ulma_filter() { return DialogFilter{"ULMA document", {"ulma"}}; }

Outcome get_launch_document(HostContext& ctx) {
  auto doc = ctx.state.take_launch();
  if (!doc) return Outcome::value(nullptr);
  return Outcome::value(path_text(*doc));
}

Outcome get_ulma_directories(HostContext& ctx) { return Outcome::from(directories(ctx.env)); }

Outcome ensure_ulma_directories(HostContext& ctx) {
  return Outcome::from(ensure_directories(ctx.env));
}

}  // namespace ulma
