// The bodies that need nothing but the host state and the data root: the launch document and the
// two directory reports.
#include "commands.hpp"

namespace ulma {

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
