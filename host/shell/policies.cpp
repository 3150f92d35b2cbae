// What may enter and leave the window: navigation, outside links, dropped files, menus, devices.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "webview.hpp"

namespace ulma {

namespace {

bool is_web_link(const char* uri) {
  return uri && (g_str_has_prefix(uri, "https://") || g_str_has_prefix(uri, "http://"));
}

// An outside link the operator clicked opens in their browser; nothing else leaves the window.
void open_outside(WebKitWebView* view, WebKitNavigationAction* action, const char* uri) {
  if (!is_web_link(uri) || !webkit_navigation_action_is_user_gesture(action) ||
      webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    return;
  }
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GError* error = nullptr;
  if (!gtk_show_uri_on_window(GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr, uri, GDK_CURRENT_TIME,
                              &error)) {
    std::cerr << "ULMA: could not open " << uri << ": " << (error ? error->message : "")
              << std::endl;
    g_clear_error(&error);
  }
}

}  // namespace

gboolean HostView::on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* r = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    // Nothing is ever downloaded into the window.
    if (!webkit_response_policy_decision_is_mime_type_supported(r)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_our_uri(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  const bool subframe = webkit_navigation_action_get_frame_name(action) != nullptr;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && subframe && uri &&
      (std::strcmp(uri, "about:blank") == 0 || std::strcmp(uri, "about:srcdoc") == 0)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Everything else stays out of the window: other origins, dropped files, new windows.
  webkit_policy_decision_ignore(decision);
  open_outside(view, action, uri);
  return TRUE;
}

// WebKitGTK gives the page no File for a file dropped from another application (the drop event
// carries only the types), so a dropped document is opened the way a second launch opens one:
// granted, then announced with "ulma://open-document". Drags that start in the page itself are
// not the operator's choice of a file and grant nothing.
void HostView::on_drag_data(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data,
                            guint, guint, gpointer self) {
  auto* v = static_cast<HostView*>(self);
  if (!v->is_our_page() || gtk_drag_get_source_widget(context) != nullptr) return;
  gchar** uris = gtk_selection_data_get_uris(data);
  std::vector<std::string> args{"drop"};
  for (gchar** u = uris; u && *u; ++u) {
    if (GChars file{g_filename_from_uri(*u, nullptr, nullptr)}) args.emplace_back(file.get());
  }
  g_strfreev(uris);
  // Only the first file counts, as for a drop on the page; the launch scan picks it.
  if (args.size() > 2) args.resize(2);
  if (auto doc = second_launch_document(v->ctx_.state, args, fs::path("/"))) {
    v->forward_document(*doc);
  }
}

// The page's own context menu stays; the browser's navigation and download items go.
gboolean HostView::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                   WebKitHitTestResult*, gpointer) {
  static constexpr WebKitContextMenuAction kDropped[] = {
      WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
      WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
      WEBKIT_CONTEXT_MENU_ACTION_STOP,
      WEBKIT_CONTEXT_MENU_ACTION_RELOAD,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK,
      WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK,
  };
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* l = items; l; l = l->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(l->data);
    const auto action = webkit_context_menu_item_get_stock_action(item);
    for (auto d : kDropped) {
      if (action == d) {
        webkit_context_menu_remove(menu, item);
        break;
      }
    }
  }
  g_list_free(items);
  // No menu at all rather than one of separators only.
  for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
    if (!webkit_context_menu_item_is_separator(static_cast<WebKitContextMenuItem*>(l->data))) {
      return FALSE;
    }
  }
  return TRUE;
}

gboolean HostView::on_permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  const bool ours = is_our_uri(webkit_web_view_get_uri(view));
  if (ours && (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) ||
               WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request))) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

}  // namespace ulma
