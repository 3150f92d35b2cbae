// The page's invocations answered in envelopes (bytes as sealed memory files); events to it.
#include "page_channel.hpp"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "../store/fd.hpp"
#include "main_loop.hpp"
#include "webview.hpp"

namespace ulma {

extern const char kBridgeScript[];

namespace {

constexpr const char kTextEnvelope[] = R"({"ok":true,"text":true})";

std::string envelope_text(const Outcome& o) {
  Json env = Json::object();
  if (o.is_value()) {
    env["ok"] = true;
    env["value"] = o.json();
  } else if (o.is_bytes()) {
    env["ok"] = true;
    env["binary"] = true;  // the bytes travel beside the envelope, as a memory file
  } else if (o.is_error()) {
    env["ok"] = false;
    env["error"] = o.err().to_json();
  } else {
    env["ok"] = false;
    env["error"] = o.refusal_text();
  }
  return env.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A text answer travels as its own bytes beside a small envelope: escaped into JSON, a control
// character would take six.
void reply_with_text(WebKitUserMessage* message, std::string text) {
  auto* owned = new std::string(std::move(text));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GVariant* beside = g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, bytes, TRUE);
  g_bytes_unref(bytes);
  webkit_user_message_send_reply(
      message, webkit_user_message_new("ulma-reply", g_variant_new("(s@ay)", kTextEnvelope, beside)));
}

void reply_text(WebKitUserMessage* message, const std::string& text) {
  webkit_user_message_send_reply(
      message, webkit_user_message_new("ulma-reply", g_variant_new_string(text.c_str())));
}

// The bytes in a sealed memory file: the page's channel maps it as the ArrayBuffer, so the
// answer crosses to the web process without a copy through the scheme handler. -1 on failure.
int sealed_memory_file(const Bytes& bytes) {
  const int fd = memfd_create("ulma-binary", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return -1;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void reply_binary(WebKitUserMessage* message, int fd, std::size_t size) {
  GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);  // takes the descriptor
  const std::string envelope = envelope_text(Outcome::bytes({}));
  webkit_user_message_send_reply(
      message,
      webkit_user_message_new_with_fd_list(
          "ulma-reply", g_variant_new("(st)", envelope.c_str(), static_cast<guint64>(size)), fds));
  g_object_unref(fds);
}

constexpr const char kInvoke[] = "ulma-invoke";
// The page listens for a host event: (origin, event).
constexpr const char kListening[] = "ulma-listening";
// The same with the bytes of `contents` beside it, in a sealed memory file.
constexpr const char kInvokeBytes[] = "ulma-invoke-bytes";

std::string bytes_text(GVariant* v) {
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_variant_get_fixed_array(v, &size, 1));
  return std::string(data ? data : "", size);
}

}  // namespace

std::string bridge_source(const Flavour& f) {
  Json config = Json::object();
  config["flavour"] = std::string(f.id);
  config["origin"] = kOrigin;
  return std::string("(function (channel, listening) {\n") + kBridgeScript +
         "\nreturn installUlmaBridge(window, " + config.dump(-1, ' ', true) +
         ", channel, listening);\n})";
}

std::string page_channel_folder() {
  GChars exe(g_file_read_link("/proc/self/exe", nullptr));
  if (!exe) return "web-extensions";
  GChars dir(g_path_get_dirname(exe.get()));
  return std::string(dir.get()) + "/web-extensions";
}

// One invocation's answer, sent exactly once. A fault before the answer is sent, or an answer
// that is dropped unsent, still settles the page's promise, with the command's failure code.
class PendingReply {
 public:
  explicit PendingReply(WebKitUserMessage* m) : message_(WEBKIT_USER_MESSAGE(g_object_ref(m))) {}
  ~PendingReply() {
    if (!sent_) {
      text(envelope_text(command_failure(command.empty() ? "a command" : command,
                                         "the host dropped the command without an answer")));
    }
    g_object_unref(message_);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void text(const std::string& t) {
    if (sent_) return;
    sent_ = true;
    reply_text(message_, t);
  }
  void text_answer(std::string t) {
    if (sent_) return;
    sent_ = true;
    reply_with_text(message_, std::move(t));
  }
  void binary(int fd, std::size_t size) {
    if (sent_) {
      ::close(fd);
      return;
    }
    sent_ = true;
    reply_binary(message_, fd, size);
  }
  void fail(const char* what) { text(envelope_text(command_failure(command, what))); }
  WebKitUserMessage* message() const { return message_; }

  std::string command;

 private:
  WebKitUserMessage* message_;
  bool sent_ = false;
};

gboolean HostView::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self) {
  const char* name = webkit_user_message_get_name(message);
  if (g_strcmp0(name, kListening) == 0) {
    static_cast<HostView*>(self)->handle_listening(message);
    return TRUE;
  }
  if (g_strcmp0(name, kInvoke) != 0 && g_strcmp0(name, kInvokeBytes) != 0) return FALSE;
  auto pending = std::make_shared<PendingReply>(message);
  // Nothing may unwind into WebKit, and nothing may leave the page's promise unsettled.
  try {
    static_cast<HostView*>(self)->handle_invoke(pending);
  } catch (const std::exception& e) {
    pending->fail(e.what());
  } catch (...) {
    pending->fail("an unknown fault");
  }
  return TRUE;
}

void HostView::handle_invoke(const std::shared_ptr<PendingReply>& pending) {
  WebKitUserMessage* message = pending->message();
  const bool with_bytes = g_strcmp0(webkit_user_message_get_name(message), kInvokeBytes) == 0;
  GVariant* params = webkit_user_message_get_parameters(message);
  if (!params || !g_variant_is_of_type(params, with_bytes ? G_VARIANT_TYPE("(sayayt)")
                                                          : G_VARIANT_TYPE("(sayayayb)"))) {
    pending->text(R"({"ok":false,"error":"the invocation is malformed"})");
    return;
  }
  const char* origin = nullptr;
  GVariant* command_v = nullptr;
  GVariant* args_v = nullptr;
  GVariant* contents_v = nullptr;
  gboolean has_contents = FALSE;
  guint64 size = 0;
  if (with_bytes) {
    g_variant_get(params, "(&s@ay@ayt)", &origin, &command_v, &args_v, &size);
  } else {
    g_variant_get(params, "(&s@ay@ay@ayb)", &origin, &command_v, &args_v, &contents_v,
                  &has_contents);
  }
  const std::string command = bytes_text(command_v);
  const std::string args_text = bytes_text(args_v);
  std::optional<std::string> contents;
  if (has_contents) contents = bytes_text(contents_v);
  for (GVariant* v : {command_v, args_v, contents_v}) {
    if (v) g_variant_unref(v);
  }
  pending->command = command;
  // The sender's origin is the one WebKit gave its frame, as the page channel read it; only a
  // main frame of our own origin has a channel at all.
  if (std::string_view(origin) != kOrigin || !is_our_page()) {
    pending->text(R"({"ok":false,"error":"the host answers only its own pages"})");
    return;
  }
  ParsedArguments parsed = parse_arguments(command, args_text);
  if (!parsed.args) {
    pending->text(envelope_text(
        Outcome::refusal(is_command(command) ? parsed.refusal : not_found_text(command))));
    return;
  }
  if (with_bytes) {
    // The bytes belong to this one invocation: the memory file came in its own message.
    GUnixFDList* fds = webkit_user_message_get_fd_list(message);
    const store::Fd fd(
        fds && g_unix_fd_list_get_length(fds) == 1 ? g_unix_fd_list_get(fds, 0, nullptr) : -1);
    dispatch_bytes(ctx_, command, *parsed.args, fd.get(), size,
                   [pending](Outcome o) { pending->text(envelope_text(o)); });
    return;
  }
  Json args = std::move(*parsed.args);
  if (contents) args["contents"] = std::move(*contents);
  if (config_.test_command && config_.test_command(command, args)) {
    pending->text(R"({"ok":true,"value":null})");
    return;
  }
  std::shared_ptr<bool> alive = alive_;
  Reply settle = [pending, alive](Outcome o) {
    if (o.is_value() && o.json().is_string()) {
      pending->text_answer(std::move(o.json().get_ref<std::string&>()));
      return;
    }
    if (!o.is_bytes()) {
      pending->text(envelope_text(o));
      return;
    }
    // Filling the memory file is a copy of the whole answer: done off the main loop, which goes
    // on drawing the window meanwhile.
    auto bytes = std::make_shared<Bytes>(std::move(o.data()));
    std::thread([pending, alive, bytes]() mutable {
      const int fd = sealed_memory_file(*bytes);
      const std::size_t size = bytes->size();
      bytes->clear();
      bytes->shrink_to_fit();
      // The last reference is dropped on the main loop, where a reply may be sent.
      on_main([pending = std::move(pending), alive, fd, size]() {
        if (!*alive || fd < 0) {
          if (fd >= 0) ::close(fd);
          pending->text(envelope_text(Outcome::error(
              UlmaError::make("io", *alive ? "the answer could not be handed to the page"
                                           : "the window closed before the answer"))));
        } else {
          pending->binary(fd, size);
        }
      });
    }).detach();
  };
  dispatch(ctx_, command, args, std::move(settle));
}

void HostView::handle_listening(WebKitUserMessage* message) {
  GVariant* params = webkit_user_message_get_parameters(message);
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(ss)"))) return;
  const char* origin = nullptr;
  const char* event = nullptr;
  g_variant_get(params, "(&s&s)", &origin, &event);
  if (std::string_view(origin) != kOrigin || !is_our_page()) return;
  if (std::string_view(event) != kOpenDocument) return;
  documents_heard_ = true;
  deliver_held();
}

void HostView::forward_document(const std::string& path) {
  held_.push_back(path);
  deliver_held();
}

namespace {

struct Delivery {
  HostView* view;
  std::shared_ptr<bool> alive;
};

}  // namespace

// One held document at a time, in order: it leaves the queue only once a listener of the page
// took it. A page that turns out not to listen (it is being left, or its process ended) keeps
// the rest waiting for the next page that does.
void HostView::deliver_held() {
  if (!documents_heard_ || delivering_ || held_.empty() || web_process_gone_) return;
  delivering_ = true;
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&b, "{sv}", "event", g_variant_new_string(kOpenDocument));
  const std::string text = Json(held_.front()).dump(-1, ' ', false, Json::error_handler_t::replace);
  g_variant_builder_add(&b, "{sv}", "payload", g_variant_new_string(text.c_str()));
  static const char kBody[] =
      "const h = window.__ULMA_HOST__; return h ? h.emit(event, payload) === true : false;";
  webkit_web_view_call_async_javascript_function(
      view_, kBody, -1, g_variant_builder_end(&b), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Delivery> d(static_cast<Delivery*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        const bool taken = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
        if (value) g_object_unref(value);
        g_clear_error(&error);
        if (!*d->alive) return;
        HostView* v = d->view;
        v->delivering_ = false;
        if (taken) {
          if (!v->held_.empty()) v->held_.pop_front();
        } else {
          v->documents_heard_ = false;
        }
        v->deliver_held();
      },
      new Delivery{this, alive_});
}

}  // namespace ulma
