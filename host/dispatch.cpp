// The command dispatcher: exact-name lookup, argument decoding with the shell's own refusals, and
// the call of the body.
#include <cmath>
#include <limits>
#include <set>

#include "lib.hpp"

namespace ulma {

namespace {

// A decoding failure: the key it concerns and the reason, worded for the operator's log.
struct ArgError {
  std::string key;
  std::string reason;
};

// A decoder returns either its filled argument struct or an ArgError through this one type, and
// with_args later looks at which of the two it holds.
template <class T>
using Decoded = std::variant<T, ArgError>;

// The words carry their own article because expected() puts them straight after "found". Integer,
// unsigned and floating values all land in the default, so the operator reads "a number" for each
// of them.
const char* type_name(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    case Json::value_t::binary: return "binary data";
    case Json::value_t::discarded: return "nothing";
    default: return "a number";
  }
}

// For example, expected("a string", v) with v holding 5 gives "expected a string, found a number".
std::string expected(const char* what, const Json& v) {
  return std::string("expected ") + what + ", found " + type_name(v);
}

// The member `key` of an object argument list; null or absent reads as none.
const Json* member(const Json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return nullptr;
  // The pointer leads into `args` itself, so it may be used only while that document lives and is
  // not changed.
  return &*it;
}

// Reasons are plain strings inside these helpers; the caller attaches the key.
std::optional<std::string> read_string(const Json& v, std::string& out) {
  if (!v.is_string()) return expected("a string", v);
  out = v.get<std::string>();
  return std::nullopt;
}

std::optional<std::string> read_bool(const Json& v, bool& out) {
  if (!v.is_boolean()) return expected("a boolean", v);
  out = v.get<bool>();
  return std::nullopt;
}

std::optional<std::string> read_dir(const Json& v, UlmaDir& out) {
  if (!v.is_string()) return expected("a shelf key", v);
  const auto& s = v.get_ref<const std::string&>();
  if (auto d = parse_dir(s)) {
    out = *d;
    return std::nullopt;
  }
  return "unknown shelf key \"" + s +
         "\", expected one of sessions, banks, roomPrints, recordings, exports, recovery";
}

// Accepts every spelling of a whole number: 5 and 5.0 both give 5, while 2.5 and -1.0 are refused
// with the value quoted. The order of the tests matters, because is_number_integer is also true
// for unsigned values.
std::optional<std::string> read_count(const Json& v, std::uint64_t& out) {
  if (v.is_number_unsigned()) {
    out = v.get<std::uint64_t>();
    return std::nullopt;
  }
  // Unsigned values have already returned, and the parser stores an integer as signed only when it
  // is written with a minus sign.
  if (v.is_number_integer()) return "expected a non-negative integer, found a negative number";
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (!std::isfinite(d) || d < 0 || std::floor(d) != d) {
      return "expected a non-negative integer, found " + v.dump();
    }
    // Converting a double beyond the 64-bit range is undefined, so large values saturate instead.
    // The parser turns an integer too big for 64 bits into a double: 20000000000000000000 arrives
    // as 2e19 and becomes the maximum. The threshold lies a little below 2^64 (about 1.845e19), so
    // 1.8e19 itself already counts as the maximum.
    out = d >= 1.8e19 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(d);
    return std::nullopt;
  }
  return expected("a non-negative integer", v);
}

// Takes a filter in two shapes, {"name": "Audio", "extensions": ["wav"]} or ["Audio", ["wav"]],
// and points `name` and `exts` at the parts so that the checks below serve both. The lookup uses
// find, not member(), so a null name is reported as the wrong type rather than as missing. A
// failure may leave `out` half filled; read_filters drops it then.
std::optional<std::string> read_filter(const Json& v, DialogFilter& out) {
  const Json* name = nullptr;
  const Json* exts = nullptr;
  if (v.is_object()) {
    auto n = v.find("name");
    auto e = v.find("extensions");
    if (n == v.end()) return "a filter is missing its name";
    if (e == v.end()) return "a filter is missing its extensions";
    name = &*n;
    exts = &*e;
  } else if (v.is_array()) {
    if (v.size() != 2) return "a filter array must hold a name and a list of extensions";
    name = &v[0];
    exts = &v[1];
  } else {
    return expected("a filter object", v);
  }
  if (!name->is_string()) return "a filter's name: " + expected("a string", *name);
  if (!exts->is_array()) return "a filter's extensions: " + expected("a list of strings", *exts);
  out.name = name->get<std::string>();
  out.extensions.clear();
  for (const auto& e : *exts) {
    if (!e.is_string()) return "a filter's extensions: " + expected("a string", e);
    out.extensions.push_back(e.get<std::string>());
  }
  return std::nullopt;
}

// One bad filter refuses the whole list. An empty list is accepted and gives an empty vector,
// which is distinct from the key being absent.
std::optional<std::string> read_filters(const Json& v, std::vector<DialogFilter>& out) {
  if (!v.is_array()) return expected("a list of filters", v);
  out.clear();
  for (const auto& f : v) {
    DialogFilter filter;
    if (auto why = read_filter(f, filter)) return why;
    out.push_back(std::move(filter));
  }
  return std::nullopt;
}

// Decodes where a save should go, from an object or from an array of values. A null or absent dir,
// name or path reads as none, and which combinations make sense is not checked here: an empty
// object decodes to a default WriteTarget. Errors inside the record are prefixed with the field,
// since the caller knows only the outer key.
std::optional<std::string> read_target(const Json& v, WriteTarget& out) {
  const Json* dir = nullptr;
  const Json* name = nullptr;
  const Json* path = nullptr;
  const Json* overwrite = nullptr;
  // Gives array slots the same rule member() gives object keys: null means none.
  const auto present = [](const Json& j) { return j.is_null() ? nullptr : &j; };
  if (v.is_object()) {
    dir = member(v, "dir");
    name = member(v, "name");
    path = member(v, "path");
    // Looked up with find because member() would turn an explicit null into absence, and a null
    // here is refused rather than read as the default.
    if (auto it = v.find("overwrite"); it != v.end()) {
      if (it->is_null()) return "overwrite must be true or false, found null";
      overwrite = &*it;
    }
  } else if (v.is_array()) {
    // The same record as its values in declaration order: dir, name, path[, overwrite].
    if (v.size() < 3 || v.size() > 4) {
      return "a target array holds dir, name, path and overwrite";
    }
    dir = present(v[0]);
    name = present(v[1]);
    path = present(v[2]);
    if (v.size() == 4) {
      if (v[3].is_null()) return "overwrite must be true or false, found null";
      overwrite = &v[3];
    }
  } else {
    return expected("a target object", v);
  }
  // Starts from a fresh record, so fields not given hold their defaults and nothing from an
  // earlier use of `out` survives.
  out = WriteTarget{};
  if (dir) {
    UlmaDir d;
    if (auto why = read_dir(*dir, d)) return "dir: " + *why;
    out.dir = d;
  }
  if (name) {
    std::string s;
    if (auto why = read_string(*name, s)) return "name: " + *why;
    out.name = std::move(s);
  }
  if (path) {
    std::string s;
    if (auto why = read_string(*path, s)) return "path: " + *why;
    out.path = std::move(s);
  }
  if (overwrite) {
    // Read straight into the record: when the key is absent, the default set by WriteTarget stays.
    if (auto why = read_bool(*overwrite, out.overwrite)) return "overwrite: " + *why;
  }
  return std::nullopt;
}

// Reads a required key with `reader`; a missing key or a reader's reason becomes an ArgError.
template <class T, class Reader>
std::optional<ArgError> required(const Json& args, std::string_view key, T& out, Reader reader) {
  const Json* v = member(args, key);
  // Null counts as missing here, because member() reports both alike: {"path": null} is answered
  // with "missing required key path".
  if (!v) return ArgError{std::string(key), "missing required key " + std::string(key)};
  if (auto why = reader(*v, out)) return ArgError{std::string(key), *why};
  return std::nullopt;
}

// Like required(), but a null or absent key empties `out` and succeeds. A key that is present with
// the wrong type is still an error, not treated as absent.
template <class T, class Reader>
std::optional<ArgError> optional_key(const Json& args, std::string_view key,
                                     std::optional<T>& out, Reader reader) {
  const Json* v = member(args, key);
  if (!v) {
    out.reset();
    return std::nullopt;
  }
  // Decoded into a local first, so a reader that fails midway leaves `out` as it was.
  T value{};
  if (auto why = reader(*v, value)) return ArgError{std::string(key), *why};
  out = std::move(value);
  return std::nullopt;
}

// Joins the layers of a refusal. A number given as the dir of a target yields "invalid args
// `target` for command `save_text_document`: dir: expected a shelf key, found a number".
std::string refusal_text(std::string_view command, const ArgError& e) {
  return "invalid args `" + e.key + "` for command `" + std::string(command) + "`: " + e.reason;
}

// Each decoder takes the body's parameters in order and stops at the first that fails.
Decoded<OpenFileDialogArgs> decode_open(const Json& a) {
  OpenFileDialogArgs out;
  // The order of these lines decides which error is reported: if both keys are wrong, only filters
  // is named. Keys that no line asks for are ignored.
  if (auto e = optional_key(a, "filters", out.filters, read_filters)) return *e;
  if (auto e = optional_key(a, "multiple", out.multiple, read_bool)) return *e;
  return out;
}

Decoded<SaveFileDialogArgs> decode_save_dialog(const Json& a) {
  SaveFileDialogArgs out;
  if (auto e = optional_key(a, "defaultName", out.default_name, read_string)) return *e;
  if (auto e = optional_key(a, "filters", out.filters, read_filters)) return *e;
  return out;
}

// Shared by the text and the binary save, whose structs both have `target` and `contents`. Here
// the contents must be a JSON string; bytes outside the JSON come in through dispatch_bytes.
template <class T>
Decoded<T> decode_save(const Json& a) {
  T out;
  if (auto e = required(a, "target", out.target, read_target)) return *e;
  if (auto e = required(a, "contents", out.contents, read_string)) return *e;
  return out;
}

Decoded<PathArgs> decode_path(const Json& a) {
  PathArgs out;
  if (auto e = required(a, "path", out.path, read_string)) return *e;
  return out;
}

Decoded<ReadDocumentArgs> decode_read(const Json& a) {
  ReadDocumentArgs out;
  if (auto e = required(a, "path", out.path, read_string)) return *e;
  if (auto e = optional_key(a, "limit", out.limit, read_count)) return *e;
  return out;
}

Decoded<ListRecentDocumentsArgs> decode_list(const Json& a) {
  ListRecentDocumentsArgs out;
  if (auto e = required(a, "dir", out.dir, read_dir)) return *e;
  if (auto e = optional_key(a, "limit", out.limit, read_count)) return *e;
  return out;
}

// Runs `body` with the decoded arguments, or refuses with the decoder's text.
template <class T, class Body>
void with_args(std::string_view name, Decoded<T> decoded, const Reply& reply, Body body) {
  if (auto* e = std::get_if<ArgError>(&decoded)) {
    reply(Outcome::refusal(refusal_text(name, *e)));
    return;
  }
  // The body receives a reference into `decoded`, which is destroyed when this function returns,
  // so work that outlasts the call must copy the arguments. Sending the reply is the body's task.
  body(std::get<T>(decoded));
}

using Handler = void (*)(HostContext&, std::string_view, const Json&, const Reply&);

// Handlers are plain function pointers, so an entry can be a template instance or a lambda without
// captures, but not one that captures.
struct CommandEntry {
  std::string_view name;
  Handler handler;
};

// Decoder and body are template parameters, which makes each instance an ordinary function with
// the Handler signature. The body runs on the calling thread, and anything it throws travels up to
// the catch in dispatch.
template <class T, Decoded<T> (*Decode)(const Json&), Outcome (*Body)(HostContext&, const T&)>
void sync_command(HostContext& ctx, std::string_view name, const Json& args, const Reply& reply) {
  with_args(name, Decode(args), reply, [&](const T& a) { reply(Body(ctx, a)); });
}

// As above, with the body on the context's worker: it touches only the thread-safe state (the
// granted set behind its lock) and the files.
template <class T, Decoded<T> (*Decode)(const Json&), Outcome (*Body)(HostContext&, const T&)>
void offloaded_command(HostContext& ctx, std::string_view name, const Json& args, const Reply& reply) {
  with_args(name, Decode(args), reply, [&](const T& a) {
    // Without a worker the body runs inline, and dispatch catches its exceptions as for
    // sync_command.
    if (!ctx.worker) return reply(Body(ctx, a));
    HostContext* c = &ctx;  // lives for the process
    // The task owns copies of the arguments and of the name, since the decoded value and the view
    // may be gone by the time it runs. It also catches for itself: dispatch may have returned by
    // then, and its try block would no longer cover the body.
    ctx.worker->run(
        [c, a, command = std::string(name)]() {
          try {
            return Body(*c, a);
          } catch (const std::exception& e) {
            return command_failure(command, e.what());
          } catch (...) {
            return command_failure(command, "an unknown fault");
          }
        },
        reply);
  });
}

// The arguments are not looked at, so whatever object is passed is accepted.
template <Outcome (*Body)(HostContext&)>
void no_args_command(HostContext& ctx, std::string_view, const Json&, const Reply& reply) {
  reply(Body(ctx));
}

// A row here makes a command known to is_command, dispatch and dispatch_bytes at once. The two
// dialog commands are handed the reply instead of returning an Outcome, which lets them answer
// after the handler has returned.
const CommandEntry kCommands[] = {
    {"open_file_dialog",
     [](HostContext& ctx, std::string_view name, const Json& args, const Reply& reply) {
       with_args(name, decode_open(args), reply,
                 [&](const OpenFileDialogArgs& a) { open_file_dialog(ctx, a, reply); });
     }},
    {"save_file_dialog",
     [](HostContext& ctx, std::string_view name, const Json& args, const Reply& reply) {
       with_args(name, decode_save_dialog(args), reply,
                 [&](const SaveFileDialogArgs& a) { save_file_dialog(ctx, a, reply); });
     }},
    {"save_text_document",
     sync_command<SaveTextDocumentArgs, decode_save<SaveTextDocumentArgs>, save_text_document>},
    {"read_text_document", offloaded_command<ReadDocumentArgs, decode_read, read_text_document>},
    {"get_launch_document", no_args_command<get_launch_document>},
    {"get_ulma_directories", no_args_command<get_ulma_directories>},
    {"save_binary_document",
     sync_command<SaveBinaryDocumentArgs, decode_save<SaveBinaryDocumentArgs>,
                  save_binary_document>},
    {"read_binary_document",
     offloaded_command<ReadDocumentArgs, decode_read, read_binary_document>},
    {"list_recent_documents",
     sync_command<ListRecentDocumentsArgs, decode_list, list_recent_documents>},
    {"reveal_in_file_manager", sync_command<PathArgs, decode_path, reveal_in_file_manager>},
    {"ensure_ulma_directories", no_args_command<ensure_ulma_directories>},
};

const CommandEntry* find_command(std::string_view name) {
  for (const auto& c : kCommands) {  // eleven names: a byte-exact comparison each
    if (c.name == name) return &c;
  }
  return nullptr;
}

}  // namespace

// Lets a caller whose argument text failed to parse choose between not_found_text and the parse
// refusal, since parse_arguments does not check the name.
bool is_command(std::string_view name) { return find_command(name) != nullptr; }

// For faults of the argument text as a whole; refusal_text is the form that names a key.
std::string invalid_args_text(std::string_view command, std::string_view reason) {
  return "invalid args for command `" + std::string(command) + "`: " + std::string(reason);
}

// Returns either the arguments with an empty refusal, or no arguments and the refusal text.
// `command` is used only for the wording.
ParsedArguments parse_arguments(std::string_view command, std::string_view text) {
  // A key given twice would silently mean its last value; the page's JSON never repeats one,
  // so a repeat is refused, named by the argument it sits in.
  std::vector<std::set<std::string>> open;
  // `open` holds one set of keys per object still being read, so the same key in two sibling
  // objects is no repeat. For {"target":{"dir":"banks","dir":"exports"}}, "target" at depth 1
  // becomes top_key, the second "dir" fails to insert, and the refusal names the key dir within
  // `target`.
  std::string top_key, repeated, repeated_in;
  Json args = Json::parse(
      text,
      [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) {
          open.emplace_back();
        } else if (event == Json::parse_event_t::object_end) {
          if (!open.empty()) open.pop_back();
        } else if (event == Json::parse_event_t::key && !open.empty()) {
          const std::string key = parsed.is_string() ? parsed.get<std::string>() : parsed.dump();
          if (depth == 1) top_key = key;
          if (!open.back().insert(key).second && repeated.empty()) {
            repeated = key;
            repeated_in = top_key;
          }
        }
        // The callback only watches; returning false would drop the value from the result.
        return true;
      },
      false);
  // The last argument of parse turns exceptions off, so malformed text comes back as a discarded
  // value. It is tested before the repeats, so broken text is reported as such even when a key was
  // also repeated. Empty text counts as malformed.
  if (args.is_discarded()) return {std::nullopt, invalid_args_text(command, "the arguments are not JSON")};
  if (!repeated.empty()) {
    return {std::nullopt, "invalid args `" + repeated_in + "` for command `" + std::string(command) +
                              "`: the key " + repeated + " is given twice"};
  }
  // A JSON null stands for no arguments, so a command with required keys then names the first one
  // missing.
  if (args.is_null()) return {Json::object(), {}};
  if (!args.is_object()) {
    return {std::nullopt, invalid_args_text(command, expected("an object of arguments", args))};
  }
  return {std::move(args), {}};
}

std::string not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

void dispatch(HostContext& ctx, std::string_view name, const Json& args, Reply reply) {
  const CommandEntry* c = find_command(name);
  if (!c) {
    reply(Outcome::refusal(not_found_text(name)));
    return;
  }
  // No exception may cross into the toolkit's callbacks: a body that throws (memory exhausted,
  // a library fault) is answered with its command's own failure code and logged.
  auto settled = std::make_shared<bool>(false);
  // A body might reply and then throw, which would bring a second answer from the catch blocks
  // below; the first one wins. The flag is shared because copies of this reply can outlive
  // dispatch when the work finishes later.
  Reply once = [reply, settled](Outcome o) {
    if (*settled) return;
    *settled = true;
    reply(std::move(o));
  };
  try {
    c->handler(ctx, name, args, once);
  } catch (const std::exception& e) {
    once(command_failure(name, e.what()));
  } catch (...) {
    once(command_failure(name, "an unknown fault"));
  }
}

// The variant of dispatch for contents that arrive as a descriptor and a size instead of a JSON
// string. The refusals return without touching `fd`.
void dispatch_bytes(HostContext& ctx, std::string_view name, const Json& args, int fd,
                    std::uint64_t size, Reply reply) {
  if (!find_command(name)) {
    reply(Outcome::refusal(not_found_text(name)));
    return;
  }
  if (name != "save_binary_document") {
    reply(Outcome::refusal(invalid_args_text(name, "only save_binary_document takes bytes")));
    return;
  }
  // A null contents reads as absent and passes.
  if (member(args, "contents")) {
    reply(Outcome::refusal(refusal_text(name, {"contents", "given both as text and as bytes"})));
    return;
  }
  SaveBinaryBytesArgs a;
  if (auto e = required(args, "target", a.target, read_target)) {
    reply(Outcome::refusal(refusal_text(name, *e)));
    return;
  }
  a.fd = fd;
  a.size = size;
  // As in dispatch: a body that throws is answered with its command's failure, once.
  std::optional<Outcome> outcome;
  try {
    outcome = save_binary_bytes(ctx, a);
  } catch (const std::exception& e) {
    outcome = command_failure(name, e.what());
  } catch (...) {
    outcome = command_failure(name, "an unknown fault");
  }
  // Each path through the try block and its handlers sets the outcome, so it can be dereferenced.
  // The reply is sent outside the try, so a throw from the reply itself does not lead to a second
  // answer.
  reply(std::move(*outcome));
}

}  // namespace ulma
