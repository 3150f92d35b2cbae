// Start-up pieces that are not the toolkit's, and the command dispatcher: the one function the
// page bridge and ulma-hostctl hand every invocation to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands.hpp"

namespace ulma {

// Build flavour: the product's identity and the constant the page reads.
struct Flavour {
  std::string_view id;              // "studio" or "player"
  std::string_view product_name;    // "ULMA Studio" / "VASK Player"
  std::string_view binary_name;     // "ulma-studio" / "vask-player"
  std::string_view application_id;  // reverse-domain identifier
  std::string_view version;
  bool keeps_documents;  // the Studio files into the ULMA folder; the Player writes nothing
};
const Flavour& studio_flavour();
const Flavour& player_flavour();

// Dispatches one invocation by exact name and settles `reply` exactly once: with the body's
// outcome, or with the shell's plain refusal for an unknown name ("Command X not found") or for
// arguments that do not decode ("invalid args `key` for command `cmd`: reason"). Synchronous
// commands reply before returning; the two dialog commands reply when their dialog closes.
void dispatch(HostContext& ctx, std::string_view name, const Json& args, Reply reply);

// The same for an invocation whose bytes came beside its arguments as a sealed memory file
// (`fd`, kept and closed by the caller, said to hold `size` bytes). Only save_binary_document
// takes bytes; `args` then holds its target, and a `contents` key as well is refused. Replies
// before returning.
void dispatch_bytes(HostContext& ctx, std::string_view name, const Json& args, int fd,
                    std::uint64_t size, Reply reply);

bool is_command(std::string_view name);
std::string not_found_text(std::string_view name);

// The argument text of one invocation, read at the edge: JSON, an object (null reads as none),
// no key given twice at any depth. Otherwise the shell's invalid-args refusal, and the command
// does not run.
struct ParsedArguments {
  std::optional<Json> args;
  std::string refusal;  // set when `args` is not
};
ParsedArguments parse_arguments(std::string_view command, std::string_view text);
std::string invalid_args_text(std::string_view command, std::string_view reason);

// The launch scan: the first argument after the program's path that does not begin with "-",
// has the extension "ulma" (ASCII case folded) and names an existing regular file, tested
// relative to `cwd` when relative. Answered exactly as written.
std::optional<std::string> ulma_path_from_args(const std::vector<std::string>& args,
                                               const fs::path& cwd);

// The launch scan's document made absolute (relative names against `cwd`) and canonical: no "."
// or ".." steps, links resolved, so the read guard accepts it, a save goes back to the file
// itself and the recent list knows it by one path whichever way it was named.
std::optional<fs::path> launch_document(const std::vector<std::string>& args, const fs::path& cwd);

// The setup hook's work: prepare the shelves (a failure goes to `warn` as one line), clear the
// stale temporaries of killed saves from them, and take the launch document from the process's
// own arguments, granting it first. A flavour that keeps no documents only takes the launch
// document: it makes no folder and removes nothing.
void setup_hook(UlmaState& state, const Environment& env, const std::vector<std::string>& args,
                const fs::path& cwd, const std::function<void(const std::string&)>& warn,
                bool keeps_documents = true);

// A second launch (or a drop): the document it names, as `launch_document` resolves it against
// the second launch's own working directory, granted and returned for the open-document event.
std::optional<std::string> second_launch_document(UlmaState& state,
                                                  const std::vector<std::string>& args,
                                                  const fs::path& cwd);

}  // namespace ulma
