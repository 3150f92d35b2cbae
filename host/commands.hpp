// The eleven host commands: their decoded arguments, the shared answer type and one body per
// command. The dispatcher (lib.hpp) decodes the page's JSON into these structs and calls a body.
//
// Where the bodies live:
//   get_launch_document, get_ulma_directories, ensure_ulma_directories -> commands.cpp
//   save/read text and binary documents -> store/document_commands.cpp
//   open_file_dialog, save_file_dialog -> store/dialog_commands.cpp
//   list_recent_documents, reveal_in_file_manager -> store/folder_commands.cpp
// and the services of services.hpp -> shell/dialogs.cpp, shell/reveal.cpp (native_services.hpp).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "services.hpp"
#include "ulma.hpp"

namespace ulma {

using Bytes = std::vector<std::uint8_t>;

// A body's answer: a JSON value, raw bytes (read_binary_document only) or the error record.
// The dispatcher adds a fourth kind, the shell's own plain-string refusal (unknown command,
// undecodable arguments), which no body produces.
class Outcome {
 public:
  struct Refusal {
    std::string text;
  };

  static Outcome value(Json v) { return Outcome(std::move(v)); }
  static Outcome bytes(Bytes b) { return Outcome(std::move(b)); }
  static Outcome error(UlmaError e) { return Outcome(std::move(e)); }
  static Outcome refusal(std::string text) { return Outcome(Refusal{std::move(text)}); }
  template <class T>
  static Outcome from(Result<T> r) {
    if (!r) return error(std::move(r.error()));
    if constexpr (std::is_same_v<T, Json>) {
      return value(std::move(r.value()));
    } else {
      return value(r.value().to_json());
    }
  }

  bool is_value() const { return v_.index() == 0; }
  bool is_bytes() const { return v_.index() == 1; }
  bool is_error() const { return v_.index() == 2; }
  bool is_refusal() const { return v_.index() == 3; }
  const Json& json() const { return std::get<0>(v_); }
  Json& json() { return std::get<0>(v_); }
  const Bytes& data() const { return std::get<1>(v_); }
  Bytes& data() { return std::get<1>(v_); }
  const UlmaError& err() const { return std::get<2>(v_); }
  const std::string& refusal_text() const { return std::get<3>(v_).text; }

 private:
  explicit Outcome(Json v) : v_(std::move(v)) {}
  explicit Outcome(Bytes b) : v_(std::move(b)) {}
  explicit Outcome(UlmaError e) : v_(std::move(e)) {}
  explicit Outcome(Refusal r) : v_(std::move(r)) {}
  std::variant<Json, Bytes, UlmaError, Refusal> v_;
};

// Settles one invocation, exactly once. The two dialog commands call it later, from the main
// loop, when their dialog closes; every other command calls it before returning.
using Reply = std::function<void(Outcome)>;

// Runs `work` away from the main thread and settles `done` with its outcome back on the main
// loop: the reads, whose files may be hundreds of MiB, never hold the window.
class Worker {
 public:
  virtual ~Worker() = default;
  virtual void run(std::function<Outcome()> work, Reply done) = 0;
};

// What the bodies may use besides their arguments. The dispatcher never reads keys of these
// names from the page's arguments. Without a worker (tests, ulma-hostctl) reads run in place.
struct HostContext {
  UlmaState& state;
  const Environment& env;
  DialogService& dialogs;
  RevealService& reveal;
  Worker* worker = nullptr;
  // False for the Player, which writes nothing: its dialogs do not start in the ULMA folder.
  bool keeps_documents = true;
};

// ---------------------------------------------------------------------------------------------
// Decoded arguments

struct WriteTarget {
  std::optional<UlmaDir> dir;
  std::optional<std::string> name;
  std::optional<std::string> path;
  bool overwrite = false;
};

struct OpenFileDialogArgs {
  std::optional<std::vector<DialogFilter>> filters;  // none: the default "ULMA document" filter
  std::optional<bool> multiple;
};

struct SaveFileDialogArgs {
  std::optional<std::string> default_name;  // key `defaultName`; none: "untitled.ulma"
  std::optional<std::vector<DialogFilter>> filters;
};

struct SaveTextDocumentArgs {
  WriteTarget target;
  std::string contents;  // UTF-8 text, written unchanged
};

struct SaveBinaryDocumentArgs {
  WriteTarget target;
  std::string contents;  // standard Base64, not yet decoded
};

// The same save with the bytes themselves, handed over in a sealed memory file beside the
// arguments (the desktop page's way), so no text of the whole file is ever built.
struct SaveBinaryBytesArgs {
  WriteTarget target;
  int fd = -1;             // the memory file; the caller keeps and closes it
  std::uint64_t size = 0;  // what the sender says it holds; the file must agree
};

// The most one save may hand over as bytes: what the store reads back (512 MiB).
std::uint64_t save_limit_bytes();

struct PathArgs {
  std::string path;
};
// A read may name a smaller cap than the store's 512 MiB (the Player's editions are a few KiB),
// so an oversized file is refused before its bytes ever reach the page.
struct ReadDocumentArgs {
  std::string path;
  std::optional<std::uint64_t> limit = std::nullopt;
};
using ReadTextDocumentArgs = ReadDocumentArgs;
using ReadBinaryDocumentArgs = ReadDocumentArgs;
using RevealInFileManagerArgs = PathArgs;

struct ListRecentDocumentsArgs {
  UlmaDir dir = UlmaDir::Sessions;
  std::optional<std::uint64_t> limit;  // the page's limit, not yet capped (25 default, 500 max)
};

// A command that failed outside its own error handling (it threw: memory exhausted, a library
// fault): logged on standard error, and answered with the failure its command is known by
// (`dialog-failed` for the dialogs, `reveal-failed` for revealing, `io` for the rest).
Outcome command_failure(std::string_view command, std::string_view what);

// The default filter of both dialogs: {name "ULMA document", extensions ["ulma"]}.
DialogFilter ulma_filter();

// ---------------------------------------------------------------------------------------------
// Bodies. The dialog bodies return at once and settle `reply` when the dialog closes, after
// their grants are made.

void open_file_dialog(HostContext& ctx, const OpenFileDialogArgs& args, Reply reply);
void save_file_dialog(HostContext& ctx, const SaveFileDialogArgs& args, Reply reply);

Outcome save_text_document(HostContext& ctx, const SaveTextDocumentArgs& args);
Outcome read_text_document(HostContext& ctx, const ReadTextDocumentArgs& args);
Outcome save_binary_document(HostContext& ctx, const SaveBinaryDocumentArgs& args);
// Checked before the target is looked at: too large (`too-large`), or not sealed and whole (`io`).
Outcome save_binary_bytes(HostContext& ctx, const SaveBinaryBytesArgs& args);
Outcome read_binary_document(HostContext& ctx, const ReadBinaryDocumentArgs& args);
Outcome list_recent_documents(HostContext& ctx, const ListRecentDocumentsArgs& args);
Outcome reveal_in_file_manager(HostContext& ctx, const RevealInFileManagerArgs& args);

Outcome get_launch_document(HostContext& ctx);
Outcome get_ulma_directories(HostContext& ctx);
Outcome ensure_ulma_directories(HostContext& ctx);

}  // namespace ulma
