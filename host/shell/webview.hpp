// The window's web view: the `ulma` scheme over the embedded table, the persistent website data,
// the permission and navigation policies, and the host end of the page's command channel (the
// page end is the web-process library in host/webext/). Made and wired in webview.cpp; the
// scheme, the page channel, the policies and the page's ending each have a file of their own.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "../assets.hpp"
#include "../commands.hpp"
#include "../lib.hpp"
#include "gobject.hpp"

namespace ulma {

inline constexpr const char* kScheme = "ulma";
inline constexpr const char* kOrigin = "ulma://localhost";
inline constexpr const char* kOpenDocument = "ulma://open-document";

class PendingReply;  // one invocation's answer (page_channel.cpp)

struct ViewConfig {
  const Flavour* flavour = nullptr;
  const AssetTable* assets = nullptr;
  std::string start_path = "/index.html";
  // Extra page-only commands of the test build (a report line, a quit request), answered before
  // the dispatcher sees the name. Empty in the shipped flavours.
  std::function<bool(const std::string& name, const Json& args)> test_command;
  // Test builds only: a module under /__selftest/ imported once the page has loaded, so a probe
  // can watch the real page from inside it.
  std::string probe_module;
};

class HostView {
 public:
  HostView(const ViewConfig& config, HostContext& ctx);
  ~HostView();
  HostView(const HostView&) = delete;
  HostView& operator=(const HostView&) = delete;

  GtkWidget* widget() const { return GTK_WIDGET(view_); }
  void load_start_page();
  // Hands the page a document to open, as the event "ulma://open-document": held until a page
  // listens for it (a second launch while the window starts), then delivered once, in order.
  void forward_document(const std::string& path);
  // Asks the page to close; the view's "close" signal follows when it agrees.
  void try_close();
  // Ends the web process at once (a kill, not a request): a page that no longer answers.
  void end_web_process();
  // Leaves the page for an empty one of ours, so its pagehide work runs while the process still
  // lives; calls `done` once the empty page has loaded (or failed to).
  void leave_page(std::function<void()> done);
  // Calls `done` once the website data store has taken the page's close work and committed
  // what it wrote, so the process does not end with those writes in flight.
  void settle_storage(std::function<void()> done);
  bool web_process_gone() const { return web_process_gone_; }
  // Called on the main loop when the web process ends (killed, crashed, out of memory).
  void on_web_process_gone(std::function<void(WebKitWebProcessTerminationReason)> fn) {
    on_gone_ = std::move(fn);
  }
  // Loads the page that was showing again (in a new web process after one ended).
  void reload();
  // When a page last finished loading, if one has since the view was made.
  std::optional<std::chrono::steady_clock::time_point> loaded_at() const { return loaded_at_; }

 private:
  // scheme.cpp
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  void serve(WebKitURISchemeRequest* request);
  // page_channel.cpp
  static gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);
  void handle_invoke(const std::shared_ptr<PendingReply>& pending);
  void handle_listening(WebKitUserMessage* message);
  void deliver_held();
  // policies.cpp
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                  WebKitHitTestResult*, gpointer);
  static void on_drag_data(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint,
                           guint, gpointer self);
  static gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer self);
  // ending.cpp
  static void on_left_load(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_left_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self);
  void left();
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                        gpointer self);

  bool is_our_page() const;

  ViewConfig config_;
  HostContext& ctx_;
  GRef<WebKitWebContext> context_;
  GRef<WebKitUserContentManager> content_;
  WebKitWebView* view_ = nullptr;  // owned by the window once packed
  bool web_process_gone_ = false;
  std::string data_folder_;
  std::function<void()> left_;
  std::function<void(WebKitWebProcessTerminationReason)> on_gone_;
  std::optional<std::chrono::steady_clock::time_point> loaded_at_;
  std::deque<std::string> held_;  // documents the page has not taken yet, oldest first
  bool documents_heard_ = false;  // the page now showing listens for them
  bool delivering_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// True for "ulma://localhost" and everything under "ulma://localhost/".
bool is_our_uri(const char* uri);

}  // namespace ulma
