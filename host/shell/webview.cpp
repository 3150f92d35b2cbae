/*
 * Builds the web view and ties its events to the host object. The constructor works from the
 * outside in: data folders, then the web context with its scheme handler and page channel, then
 * scripts, settings and policies, and last the view, which takes all of these at creation. Signal
 * handlers and the scheme handler get the object back as a plain pointer, so it must stay at one
 * address while they can run. The load handler keeps the state that other methods rely on: whether
 * the page listens for documents, and when a load last finished.
 */
#include "webview.hpp"

#include <filesystem>
#include <iostream>

#include "gl_policy.hpp"
#include "notice.hpp"
#include "page_channel.hpp"

namespace ulma {

namespace {

// The base folder and the application id are joined with a slash, so "/home/u/.cache" and
// "org.example.app" give "/home/u/.cache/org.example.app". Two flavours with different ids
// therefore share no website data.
std::string data_folder(const char* base, const Flavour& f) {
  return std::string(base) + "/" + std::string(f.application_id);
}

// What this machine's GL can do, read once when the view is made.
GlFacts gl_facts() {
  GlFacts f;
  if (const char* v = g_getenv("LIBGL_ALWAYS_SOFTWARE")) f.always_software = v;
  // Only the presence of these variables counts: one set to "0" or to nothing is still an
  // override.
  f.webkit_override = g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE") != nullptr ||
                      g_getenv("WEBKIT_FORCE_COMPOSITING_MODE") != nullptr;
  std::error_code ec;
  f.gpu_device = std::filesystem::exists("/dev/nvidiactl", ec);
  // A missing or unreadable /dev/dri sets `ec` and the loop is skipped without throwing, leaving
  // the answer from the check above. An entry such as "renderD128" counts as a GPU, while "card0"
  // does not.
  for (std::filesystem::directory_iterator it("/dev/dri", ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().filename().string().starts_with("renderD")) f.gpu_device = true;
  }
  return f;
}

}  // namespace

bool is_our_uri(const char* uri) {
  if (!uri) return false;
  const std::string_view u(uri);
  const std::string_view o(kOrigin);
  return u == o || (u.starts_with(o) && u.size() > o.size() && u[o.size()] == '/');
}

// The config is copied, but its flavour and asset table stay pointers and the context a reference,
// so all three must outlive the view. The flavour must not be null, as it is read at once.
HostView::HostView(const ViewConfig& config, HostContext& ctx) : config_(config), ctx_(ctx) {
  const Flavour& f = *config_.flavour;
  // Website data persists per application, so local storage and IndexedDB survive runs.
  const std::string data = data_folder(g_get_user_data_dir(), f);
  data_folder_ = data;
  const std::string cache = data_folder(g_get_user_cache_dir(), f);
  GRef<WebKitWebsiteDataManager> manager =
      GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
          "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  context_ = GRef<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(manager.get()));
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  // Pages count as a secure context only if their scheme does, and the web platform demands one
  // for features such as camera capture. The CORS registration lets the scheme take part in
  // cross-origin requests.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  webkit_web_context_register_uri_scheme(context_.get(), kScheme, &HostView::on_scheme_request,
                                         this, nullptr);

  const std::string channel_folder = page_channel_folder();
  // A missing folder is only logged and construction goes on: the page can still load, but its
  // commands have no way to the host.
  if (!g_file_test(channel_folder.c_str(), G_FILE_TEST_IS_DIR)) {
    std::cerr << "ULMA: no page channel at " << channel_folder << "; the page cannot reach the host"
              << std::endl;
  }
  // The folder and the start-up data must be set before the first load, because a web process
  // picks them up when it starts. The data is a pair of strings, the origin and the bridge script;
  // the variant copies both, so the temporary string may go, and the call takes over the floating
  // variant.
  webkit_web_context_set_web_extensions_directory(context_.get(), channel_folder.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context_.get(), g_variant_new("(ss)", kOrigin, bridge_source(f).c_str()));

  content_ = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  const char* const allow[] = {"ulma://localhost/*", nullptr};
  if (!config_.probe_module.empty()) {
    // The path travels as a JSON string literal, never pasted into script text as it is.
    const std::string probe =
        "import(" + Json(std::string(kOrigin) + config_.probe_module).dump() + ");";
    WebKitUserScript* probe_script =
        webkit_user_script_new(probe.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, allow, nullptr);
    webkit_user_content_manager_add_script(content_.get(), probe_script);
    webkit_user_script_unref(probe_script);
  }

  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-media-stream", TRUE, "enable-mediasource", TRUE, "enable-webaudio", TRUE,
      "enable-developer-extras", g_getenv("ULMA_DEVTOOLS") != nullptr,
      "enable-write-console-messages-to-stdout", TRUE, "javascript-can-access-clipboard", TRUE,
      "enable-back-forward-navigation-gestures", FALSE, "allow-file-access-from-file-urls", FALSE,
      "allow-universal-access-from-file-urls", FALSE, nullptr);
  // The hand-landmark runtime runs in a worker and reads its frames through WebGL there, which
  // WebKit allows a worker only on the embedder's word.
  if (WebKitFeatureList* features = webkit_settings_get_all_features()) {
    // The feature is found by its identifier, so a WebKit that does not list it leaves the
    // settings as they are. The features belong to the list, which is released only after the
    // loop.
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
      WebKitFeature* feature = webkit_feature_list_get(features, i);
      if (g_strcmp0(webkit_feature_get_identifier(feature), "AllowWebGLInWorkers") == 0)
        webkit_settings_set_feature_enabled(settings, feature, TRUE);
    }
    webkit_feature_list_unref(features);
  }
  // With only a software GL, painting straight into the window is far cheaper than compositing.
  if (paint_without_compositing(gl_facts())) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  // Without this the AudioContext stays suspended for ever; the page itself still starts sound
  // only on an operator's act.
  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  // The context, content manager and website policies can be given only at construction, which is
  // why they are all made first. The new widget's reference is floating; the container it is
  // packed into takes it over, so nothing here releases the view.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                       "user-content-manager", content_.get(), "settings", settings,
                                       "website-policies", policies, nullptr));
  g_object_unref(settings);
  g_object_unref(policies);
  // The view's own ground until the page paints, so no white frame shows first.
  GdkRGBA ground{};
  if (gdk_rgba_parse(&ground, kGroundColour)) webkit_web_view_set_background_color(view_, &ground);
  g_signal_connect(view_, "user-message-received", G_CALLBACK(&HostView::on_user_message), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&HostView::on_decide_policy), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(&HostView::on_permission), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(&HostView::on_context_menu), this);
  g_signal_connect(view_, "drag-data-received", G_CALLBACK(&HostView::on_drag_data), this);
  // Returning FALSE only logs the failure and leaves WebKit's own handling in place. This handler
  // needs no object, hence the null user data.
  g_signal_connect(view_, "load-failed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char* uri, GError* error,
                                  gpointer) -> gboolean {
                     std::cerr << "ULMA: " << (uri ? uri : "a page")
                               << " did not load: " << (error ? error->message : "unknown failure")
                               << std::endl;
                     return FALSE;
                   }),
                   nullptr);
  g_signal_connect(view_, "web-process-terminated",
                   G_CALLBACK(&HostView::on_web_process_terminated), this);
  g_signal_connect(view_, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     auto* v = static_cast<HostView*>(self);
                     // A new page listens for nothing until it says so.
                     if (event == WEBKIT_LOAD_STARTED) v->documents_heard_ = false;
                     // WebKit reports a finish after a failed load too, so this time moves then as
                     // well. The steady clock matches the one in GoneFacts, so the times can be
                     // compared.
                     if (event == WEBKIT_LOAD_FINISHED) v->loaded_at_ = std::chrono::steady_clock::now();
                   }),
                   this);
}

// The flag is shared, so a callback that kept a copy can still read it after the object is gone
// and learn not to touch it.
HostView::~HostView() {
  *alive_ = false;
  if (content_) {
    g_signal_handlers_disconnect_by_data(content_.get(), this);
  }
}

void HostView::load_start_page() {
  webkit_web_view_load_uri(view_, (std::string(kOrigin) + config_.start_path).c_str());
}

// Before anything has been loaded the view has no address, and the null then counts as not ours.
bool HostView::is_our_page() const { return is_our_uri(webkit_web_view_get_uri(view_)); }

}  // namespace ulma
