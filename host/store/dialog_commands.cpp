// The two dialog commands: the native dialog runs while the page goes on; the grants are made
// only after it closes, so the chosen paths can be used as soon as the page's promise settles.
#include "../commands.hpp"

namespace ulma {

namespace {

std::vector<DialogFilter> resolved(const std::optional<std::vector<DialogFilter>>& filters) {
  return filters ? *filters : std::vector<DialogFilter>{ulma_filter()};
}

// Where both dialogs start: the ULMA folder when it is there, else the system's choice. A
// flavour that keeps no documents opens what the operator received instead.
fs::path start_folder(const HostContext& ctx) {
  if (!ctx.keeps_documents) return reading_start_folder(ctx.env);
  Result<fs::path> root = ulma_root(ctx.env);
  std::error_code ec;
  return root.ok() && fs::is_directory(root.value(), ec) ? root.value() : fs::path();
}

// The dialog answers later, from the toolkit's callback, outside the dispatcher's own guard: a
// fault while granting or answering still settles the page's promise.
template <class Done>
auto guarded(const char* command, Reply reply, Done done) {
  return [command, reply, done = std::move(done)](auto result) {
    try {
      done(std::move(result));
    } catch (const std::exception& e) {
      reply(command_failure(command, e.what()));
    } catch (...) {
      reply(command_failure(command, "an unknown fault"));
    }
  };
}

}  // namespace

void open_file_dialog(HostContext& ctx, const OpenFileDialogArgs& args, Reply reply) {
  UlmaState* state = &ctx.state;  // lives for the process, unlike ctx
  ctx.dialogs.open_files(
      resolved(args.filters), args.multiple.value_or(false), start_folder(ctx),
      guarded("open_file_dialog", reply, [state, reply](Result<std::vector<fs::path>> picked) {
        if (!picked.ok()) return reply(Outcome::error(std::move(picked.error())));
        Json paths = Json::array();
        for (const fs::path& p : picked.value()) {
          state->grant(p);
          std::error_code ec;
          const fs::path canonical = fs::canonical(p, ec);
          if (!ec) state->grant(canonical);
          paths.push_back(path_text(p));
        }
        reply(Outcome::value(std::move(paths)));
      }));
}

void save_file_dialog(HostContext& ctx, const SaveFileDialogArgs& args, Reply reply) {
  UlmaState* state = &ctx.state;
  ctx.dialogs.save_file(resolved(args.filters), args.default_name.value_or("untitled.ulma"),
                        start_folder(ctx),
                        guarded("save_file_dialog", reply, [state, reply](Result<std::optional<SaveChoice>> chosen) {
                          if (!chosen.ok()) return reply(Outcome::error(std::move(chosen.error())));
                          if (!chosen.value()) return reply(Outcome::value(nullptr));
                          // Only this exact path: the file need not exist yet.
                          const SaveChoice& choice = *chosen.value();
                          state->grant(choice.path);
                          if (choice.renamed) state->note_renamed(choice.path);
                          reply(Outcome::value(path_text(choice.path)));
                        }));
}

}  // namespace ulma
