// How a page ends: left for the close, its storage settled; or lost with its process, and reloaded.
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "main_loop.hpp"
#include "settle.hpp"
#include "store_writers.hpp"
#include "webview.hpp"

namespace ulma {

void HostView::try_close() { webkit_web_view_try_close(view_); }

void HostView::end_web_process() { webkit_web_view_terminate_web_process(view_); }

namespace {

// Made by settle_storage and handed as a bare pointer from fetch to timer and on to the next
// fetch. Only the done case of settle_poll frees it, so one step at a time may hold it.
struct Settle {
  GRef<WebKitWebsiteDataManager> manager;
  std::string folder;
  std::function<void()> done;
  StorageSettle steps;
};

void settle_round(Settle* s);

// Runs both as the timer's callback and as a plain call when a fetch completes. A poll answer
// keeps a running timer; a fetch answer removes it, because the new round starts its own if it
// needs one.
gboolean settle_poll(gpointer data) {
  auto* s = static_cast<Settle*>(data);
  switch (s->steps.after(store_writing(s->folder))) {
    case StorageSettle::Next::poll:
      return G_SOURCE_CONTINUE;
    case StorageSettle::Next::fetch:
      settle_round(s);
      break;
    case StorageSettle::Next::done: {
      std::unique_ptr<Settle> owned(s);
      owned->done();
      break;
    }
  }
  return G_SOURCE_REMOVE;
}

void settle_round(Settle* s) {
  webkit_website_data_manager_fetch(
      s->manager.get(), WEBKIT_WEBSITE_DATA_LOCAL_STORAGE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        GList* list = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(source),
                                                               result, nullptr);
        g_list_free_full(list, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
        // The first check runs at once, and only a poll answer starts the 20 ms timer. After any
        // other answer the state may already be freed, so nothing here may touch data again.
        if (settle_poll(data) == G_SOURCE_CONTINUE) g_timeout_add(20, settle_poll, data);
      },
      s);
}

}  // namespace

void HostView::leave_page(std::function<void()> done) {
  if (web_process_gone_) {  // no page is left to run its pagehide work
    done();
    return;
  }
  left_ = std::move(done);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_left_load), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_left_failed), this);
  webkit_web_view_load_html(view_, "", (std::string(kOrigin) + "/__left").c_str());
}

void HostView::on_left_load(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<HostView*>(self)->left();
}

gboolean HostView::on_left_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self) {
  static_cast<HostView*>(self)->left();
  return FALSE;
}

void HostView::left() {
  if (!left_) return;
  auto done = std::move(left_);
  // A moved-from std::function is in an unspecified state, so this assignment is what makes the
  // check above stop a second signal, such as the finished event WebKit sends after a failed load.
  left_ = nullptr;
  done();
}

void HostView::settle_storage(std::function<void()> done) {
  auto* s = new Settle{GRef<WebKitWebsiteDataManager>::share(
                           webkit_web_context_get_website_data_manager(context_.get())),
                       data_folder_, std::move(done), StorageSettle{}};
  settle_round(s);
}

void HostView::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                         gpointer self) {
  auto* v = static_cast<HostView*>(self);
  // Set now, not in the queued task, so a leave_page called in between finishes at once and loads
  // nothing.
  v->web_process_gone_ = true;
  v->documents_heard_ = false;
  // A page being left for the close has nothing more to do. The rest runs once WebKit is done
  // with this signal, since it may destroy the view.
  std::shared_ptr<bool> alive = v->alive_;
  on_main([v, alive, reason]() {
    if (!*alive) return;
    v->left();
    if (v->on_gone_) v->on_gone_(reason);
  });
}

void HostView::reload() {
  // deliver_held sends nothing while this is set; held documents then wait until the new page says
  // it listens.
  web_process_gone_ = false;
  if (is_our_page()) {
    webkit_web_view_reload(view_);
  } else {
    load_start_page();
  }
}

}  // namespace ulma
