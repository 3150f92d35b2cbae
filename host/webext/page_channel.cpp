// The page end of the command channel, loaded by WebKit into the window's web process. It runs
// the bridge script in a main frame whose security origin is ours, handing it the one function
// that reaches the host; no other frame (a sandboxed frame of our own page among them) gets a
// channel at all. Each invocation goes to the view as a user message that names the sender's
// origin as WebKit reports it, never as the page claims it.
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

// Exported by JavaScriptCore, declared in none of its public headers.
extern "C" void JSSynchronousGarbageCollectForDebugging(JSContextRef);

namespace {

struct Config {
  std::string origin;  // "ulma://localhost"
  std::string bridge;  // an expression: function (channel) that installs the bridge
};
Config* config = nullptr;
WebKitWebExtension* extension = nullptr;
guint64 our_page = 0;  // the page that last got a channel

constexpr const char kInvoke[] = "ulma-invoke";
constexpr const char kInvokeBytes[] = "ulma-invoke-bytes";
constexpr const char kListening[] = "ulma-listening";
// The most the host takes in one save. Past it nothing is copied: the host is told the size
// alone, and answers with its own refusal.
constexpr gsize kMaxBytes = 512u << 20;

bool is_our_uri(const char* uri) {
  if (!uri) return false;
  const std::string_view u(uri);
  const std::string_view o(config->origin);
  return u == o || (u.starts_with(o) && u.size() > o.size() && u[o.size()] == '/');
}

// UTF-16 code units that `utf8` stands for.
std::size_t utf16_units(const char* utf8, std::size_t size) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;
  }
  return units;
}

// The whole text of a JS string as UTF-8, U+0000 included. WebKit's conversion stops at a lone
// surrogate; a text that comes back shorter than it went in is refused, never passed on cut.
GBytes* full_text(JSCValue* value, JSCValue* length_of) {
  if (!jsc_value_is_string(value)) return nullptr;
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  if (!bytes) return nullptr;
  JSCValue* length = jsc_value_function_call(length_of, JSC_TYPE_VALUE, value, G_TYPE_NONE);
  const double want = length && jsc_value_is_number(length) ? jsc_value_to_double(length) : -1;
  if (length) g_object_unref(length);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  if (static_cast<double>(utf16_units(data, size)) != want) {
    g_bytes_unref(bytes);
    return nullptr;
  }
  return bytes;
}

GVariant* bytes_variant(GBytes* bytes) {
  GVariant* v = g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, bytes, TRUE);
  g_bytes_unref(bytes);
  return v;
}

struct Pending {
  JSCValue* done;    // the bridge's settle function: done(envelopeText)
  gsize handed = 0;  // the bytes the command handed to the host
};

// A page that has handed the host tens of megabytes (a print) drops them once it has the answer,
// and the collector does not come for them while the instrument idles (the bytes were read here,
// so the page cannot free them itself). A second after the answer, when the page has let them
// go, a full collection frees them: about 5 ms of the page's thread. JSGarbageCollect only
// hastens the collector's next pass, which an idle page may not bring.
constexpr gsize kCollectAfter = 16u << 20;
constexpr guint kCollectDelayMs = 1000;

// A full collection of `page`'s garbage, now.
void collect_now(WebKitWebPage* page) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef ctx =
      webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(page));
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (ctx) JSSynchronousGarbageCollectForDebugging(ctx);
}

void collect_soon(guint64 page_id) {
  g_timeout_add(
      kCollectDelayMs,
      [](gpointer data) -> gboolean {
        auto* id = static_cast<guint64*>(data);
        if (WebKitWebPage* page = webkit_web_extension_get_page(extension, *id)) collect_now(page);
        delete id;
        return G_SOURCE_REMOVE;
      },
      new guint64{page_id});
}

// `beside`: the ArrayBuffer of a binary answer, or the string of a text answer.
void settle(Pending* p, const char* envelope, JSCValue* beside = nullptr) {
  JSCValue* r = beside ? jsc_value_function_call(p->done, G_TYPE_STRING, envelope, JSC_TYPE_VALUE, beside, G_TYPE_NONE)
                       : jsc_value_function_call(p->done, G_TYPE_STRING, envelope, G_TYPE_NONE);
  if (r) g_object_unref(r);
  g_object_unref(p->done);
  delete p;
}

// A binary answer arrives as a sealed memory file. Its bytes go into an ArrayBuffer of the page
// (JSC keeps array buffers in its own cage, so a mapping cannot be one) in slices, one per turn of
// the loop, so a large answer never holds the page's thread for long.
constexpr gsize kSlice = 8u << 20;

struct Filling {
  Pending* pending;
  std::string envelope;
  JSCValue* buffer;
  int fd;
  gsize size;
  gsize done = 0;
};

void finish(Filling* f, bool ok) {
  close(f->fd);
  if (ok) settle(f->pending, f->envelope.c_str(), f->buffer);
  else settle(f->pending, R"({"ok":false,"error":{"code":"io","message":"the binary answer could not be read"}})");
  g_object_unref(f->buffer);
  delete f;
}

gboolean fill_slice(gpointer data) {
  auto* f = static_cast<Filling*>(data);
  gsize size = 0;
  auto* bytes = static_cast<char*>(jsc_value_array_buffer_get_data(f->buffer, &size));
  if (!bytes || size != f->size) {
    finish(f, false);
    return G_SOURCE_REMOVE;
  }
  const gsize end = std::min(f->size, f->done + kSlice);
  while (f->done < end) {
    const ssize_t n = pread(f->fd, bytes + f->done, end - f->done, static_cast<off_t>(f->done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      finish(f, false);
      return G_SOURCE_REMOVE;
    }
    f->done += static_cast<gsize>(n);
  }
  if (f->done < f->size) return G_SOURCE_CONTINUE;
  finish(f, true);
  return G_SOURCE_REMOVE;
}

bool start_filling(Pending* p, const char* envelope, WebKitUserMessage* reply, gsize size) {
  GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
  if (!fds || g_unix_fd_list_get_length(fds) < 1) return false;
  const int fd = g_unix_fd_list_get(fds, 0, nullptr);
  if (fd < 0) return false;
  JSCContext* js = jsc_value_get_context(p->done);
  JSCValue* make = jsc_context_evaluate(js, "(n) => new ArrayBuffer(n)", -1);
  JSCValue* buffer = make ? jsc_value_function_call(make, G_TYPE_DOUBLE, static_cast<double>(size), G_TYPE_NONE) : nullptr;
  if (make) g_object_unref(make);
  if (!buffer || !jsc_value_is_array_buffer(buffer)) {
    if (buffer) g_object_unref(buffer);
    jsc_context_clear_exception(js);
    close(fd);
    return false;
  }
  auto* f = new Filling{p, envelope, buffer, fd, size};
  g_idle_add(fill_slice, f);
  return true;
}

void on_reply(GObject* page, GAsyncResult* result, gpointer data) {
  auto* p = static_cast<Pending*>(data);
  const bool collect = p->handed >= kCollectAfter;
  GError* error = nullptr;
  WebKitUserMessage* reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, &error);
  GVariant* params = reply ? webkit_user_message_get_parameters(reply) : nullptr;
  if (params && g_variant_is_of_type(params, G_VARIANT_TYPE("(st)"))) {
    const char* envelope = nullptr;
    guint64 size = 0;
    g_variant_get(params, "(&st)", &envelope, &size);
    if (!start_filling(p, envelope, reply, static_cast<gsize>(size))) {
      settle(p, R"({"ok":false,"error":{"code":"io","message":"the binary answer could not be received"}})");
    }
  } else if (params && g_variant_is_of_type(params, G_VARIANT_TYPE("(say)"))) {
    // A text answer: its UTF-8 bytes become the page's string as they are (U+0000 included).
    const char* envelope = nullptr;
    GVariant* text = nullptr;
    g_variant_get(params, "(&s@ay)", &envelope, &text);
    GBytes* bytes = g_variant_get_data_as_bytes(text);
    JSCValue* string = jsc_value_new_string_from_bytes(jsc_value_get_context(p->done), bytes);
    g_bytes_unref(bytes);
    g_variant_unref(text);
    if (string) {
      settle(p, envelope, string);
      g_object_unref(string);
    } else {
      settle(p, R"({"ok":false,"error":{"code":"io","message":"the text answer could not be received"}})");
    }
  } else if (params && g_variant_is_of_type(params, G_VARIANT_TYPE_STRING)) {
    settle(p, g_variant_get_string(params, nullptr));
  } else {
    settle(p, R"({"ok":false,"error":"the host did not answer"})");
  }
  if (reply) g_object_unref(reply);
  g_clear_error(&error);
  if (collect) collect_soon(webkit_web_page_get_id(WEBKIT_WEB_PAGE(page)));
}

struct Channel {
  guint64 page_id;
  std::string origin;  // the frame's security origin, read from WebKitGTK before any page script
  JSCValue* length_of;
};

// Bytes toward the host go the way a binary answer comes back: into a sealed memory file, in
// slices, one per turn of the loop, then beside the envelope. The view is read again each turn:
// the page may have let its buffer go meanwhile.
struct Sending {
  Pending* pending;
  guint64 page_id;
  std::string origin;
  GBytes* command;
  GBytes* args;
  JSCValue* view;  // a Uint8Array
  gsize size;
  int fd;
  gsize done = 0;
};

void end_sending(Sending* s, const char* failure) {
  if (s->fd >= 0) close(s->fd);
  if (failure) settle(s->pending, failure);
  g_bytes_unref(s->command);
  g_bytes_unref(s->args);
  g_object_unref(s->view);
  delete s;
}

constexpr const char kNotSent[] =
    R"({"ok":false,"error":{"code":"io","message":"the bytes could not be handed to the host"}})";

void send_bytes(Sending* s) {
  WebKitWebPage* page = webkit_web_extension_get_page(extension, s->page_id);
  if (!page) {
    end_sending(s, R"({"ok":false,"error":"the page is gone"})");
    return;
  }
  GUnixFDList* fds = g_unix_fd_list_new_from_array(&s->fd, 1);  // takes the descriptor
  s->fd = -1;
  GVariant* params =
      g_variant_new("(s@ay@ayt)", s->origin.c_str(), bytes_variant(g_bytes_ref(s->command)),
                    bytes_variant(g_bytes_ref(s->args)), static_cast<guint64>(s->size));
  webkit_web_page_send_message_to_view(
      page, webkit_user_message_new_with_fd_list(kInvokeBytes, params, fds), nullptr, on_reply,
      s->pending);
  g_object_unref(fds);
  s->pending = nullptr;
  end_sending(s, nullptr);
}

gboolean copy_slice(gpointer data) {
  auto* s = static_cast<Sending*>(data);
  gsize length = 0;
  const auto* bytes = static_cast<const char*>(jsc_value_typed_array_get_data(s->view, &length));
  if (!bytes || length != s->size) {
    end_sending(s, kNotSent);
    return G_SOURCE_REMOVE;
  }
  const gsize want = s->size > kMaxBytes ? 0 : s->size;
  const gsize end = std::min(want, s->done + kSlice);
  while (s->done < end) {
    const ssize_t n = write(s->fd, bytes + s->done, end - s->done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      end_sending(s, kNotSent);
      return G_SOURCE_REMOVE;
    }
    s->done += static_cast<gsize>(n);
  }
  if (s->done < want) return G_SOURCE_CONTINUE;
  // Sealed, the file can no longer change under the host while it reads.
  if (fcntl(s->fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    end_sending(s, kNotSent);
    return G_SOURCE_REMOVE;
  }
  send_bytes(s);
  return G_SOURCE_REMOVE;
}

// A byte `contents`: a Uint8Array.
bool start_sending(Channel* c, Pending* p, GBytes* command, GBytes* args, JSCValue* view) {
  if (jsc_value_typed_array_get_type(view) != JSC_TYPED_ARRAY_UINT8) return false;
  const gsize size = jsc_value_typed_array_get_length(view);
  const int fd = memfd_create("ulma-save", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return false;
  p->handed = size;
  auto* s =
      new Sending{p, c->page_id, c->origin, command, args, JSC_VALUE(g_object_ref(view)), size, fd};
  g_idle_add(copy_slice, s);
  return true;
}

// channel(command, argsJson, contents | undefined, done): `contents` a string or a Uint8Array.
void invoke(GPtrArray* argv, gpointer data) {
  auto* c = static_cast<Channel*>(data);
  if (argv->len < 4 || !jsc_value_is_function(static_cast<JSCValue*>(argv->pdata[3]))) return;
  auto* p = new Pending{JSC_VALUE(g_object_ref(argv->pdata[3]))};
  auto* command_v = static_cast<JSCValue*>(argv->pdata[0]);
  auto* args_v = static_cast<JSCValue*>(argv->pdata[1]);
  auto* contents_v = static_cast<JSCValue*>(argv->pdata[2]);
  GBytes* command = full_text(command_v, c->length_of);
  GBytes* args = full_text(args_v, c->length_of);
  const bool has_bytes = jsc_value_is_typed_array(contents_v);
  const bool has_contents = jsc_value_is_string(contents_v);
  GBytes* contents = has_contents ? full_text(contents_v, c->length_of) : g_bytes_new(nullptr, 0);
  WebKitWebPage* page = webkit_web_extension_get_page(extension, c->page_id);
  if (!command || !args || !contents || !page) {
    for (GBytes* b : {command, args, contents}) {
      if (b) g_bytes_unref(b);
    }
    settle(p, page ? R"({"ok":false,"error":"the invocation could not be read in full"})"
                   : R"({"ok":false,"error":"the page is gone"})");
    return;
  }
  if (has_bytes) {
    g_bytes_unref(contents);
    if (!start_sending(c, p, command, args, contents_v)) {
      g_bytes_unref(command);
      g_bytes_unref(args);
      settle(p, kNotSent);
    }
    return;
  }
  GVariant* params = g_variant_new("(s@ay@ay@ayb)", c->origin.c_str(), bytes_variant(command),
                                   bytes_variant(args), bytes_variant(contents), has_contents);
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(kInvoke, params), nullptr,
                                       on_reply, p);
}

// listening(event): the page listens for a host event. No answer: the host holds what it has for
// that event until it hears this from a page of ours.
struct Listening {
  guint64 page_id;
  std::string origin;
};

void listening(GPtrArray* argv, gpointer data) {
  auto* l = static_cast<Listening*>(data);
  if (argv->len < 1 || !jsc_value_is_string(static_cast<JSCValue*>(argv->pdata[0]))) return;
  WebKitWebPage* page = webkit_web_extension_get_page(extension, l->page_id);
  if (!page) return;
  gchar* event = jsc_value_to_string(static_cast<JSCValue*>(argv->pdata[0]));
  webkit_web_page_send_message_to_view(
      page, webkit_user_message_new(kListening, g_variant_new("(ss)", l->origin.c_str(), event)),
      nullptr, nullptr, nullptr);
  g_free(event);
}

void free_channel(gpointer data) {
  auto* c = static_cast<Channel*>(data);
  g_object_unref(c->length_of);
  delete c;
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  if (!webkit_frame_is_main_frame(frame) || !is_our_uri(webkit_frame_get_uri(frame))) return;
  JSCContext* js = webkit_frame_get_js_context_for_script_world(frame, world);
  // The document's own security origin: a main frame could still be sandboxed into an opaque one.
  JSCValue* origin = jsc_context_evaluate(js, "self.origin", -1);
  gchar* origin_text =
      origin && jsc_value_is_string(origin) ? jsc_value_to_string(origin) : nullptr;
  if (origin) g_object_unref(origin);
  const bool ours = origin_text && config->origin == origin_text;
  g_free(origin_text);
  if (!ours) {
    g_object_unref(js);
    return;
  }
  our_page = webkit_web_page_get_id(page);
  auto* c = new Channel{webkit_web_page_get_id(page), config->origin,
                        jsc_context_evaluate(js, "(s) => s.length", -1)};
  JSCValue* channel = jsc_value_new_function_variadic(js, nullptr, G_CALLBACK(invoke), c,
                                                      free_channel, G_TYPE_NONE);
  JSCValue* heard = jsc_value_new_function_variadic(
      js, nullptr, G_CALLBACK(listening), new Listening{webkit_web_page_get_id(page), config->origin},
      [](gpointer data) { delete static_cast<Listening*>(data); }, G_TYPE_NONE);
  JSCValue* install = jsc_context_evaluate(js, config->bridge.c_str(), -1);
  if (install && jsc_value_is_function(install)) {
    JSCValue* r = jsc_value_function_call(install, JSC_TYPE_VALUE, channel, JSC_TYPE_VALUE, heard,
                                          G_TYPE_NONE);
    if (r) g_object_unref(r);
  }
  if (JSCException* e = jsc_context_get_exception(js)) {
    g_printerr("ULMA: the page bridge failed: %s\n", jsc_exception_get_message(e));
    jsc_context_clear_exception(js);
  }
  for (JSCValue* v : {install, channel, heard}) {
    if (v) g_object_unref(v);
  }
  g_object_unref(js);
}

// The test build's forced collection (the host sends it for a probe, to tell garbage the
// collector has not yet come for from memory something still holds).
gboolean on_extension_message(WebKitWebExtension*, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), "ulma-collect") != 0) return FALSE;
  WebKitWebPage* page = our_page ? webkit_web_extension_get_page(extension, our_page) : nullptr;
  if (page) collect_now(page);
  return TRUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* ext, const GVariant* data) {
  const char* origin = nullptr;
  const char* bridge = nullptr;
  auto* v = const_cast<GVariant*>(data);
  if (!v || !g_variant_is_of_type(v, G_VARIANT_TYPE("(ss)"))) return;
  g_variant_get(v, "(&s&s)", &origin, &bridge);
  config = new Config{origin, bridge};
  extension = ext;
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
  g_signal_connect(ext, "user-message-received", G_CALLBACK(on_extension_message), nullptr);
}
