#include "app.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "main_loop.hpp"
#include "native_services.hpp"
#include "notice.hpp"
#include "web_process_end.hpp"
#include "webview.hpp"

namespace ulma {

namespace {

constexpr int kWidth = 1440, kHeight = 900, kMinWidth = 1100, kMinHeight = 660;
constexpr std::size_t kContextStack = 8u << 20;  // building the context needs a deep stack
// How long a close waits for the page's answer before it ends without it.
constexpr guint kCloseGraceMs = 1500;
// A loaded disk can take seconds to commit; the window is already gone meanwhile.
constexpr guint kSettleCap = 10;

// Everything the application owns for the life of the process.
struct App {
  AppOptions options;
  AssetTable assets;
  UlmaState state;
  Environment env;
  std::unique_ptr<DialogService> dialogs;
  std::unique_ptr<RevealService> reveal;
  std::unique_ptr<Worker> worker = make_thread_worker();
  std::unique_ptr<HostContext> ctx;
  GtkWidget* window = nullptr;
  std::unique_ptr<HostView> view;
  std::unique_ptr<WindowNotice> notice;
  std::optional<std::chrono::steady_clock::time_point> close_asked;
  std::optional<std::chrono::steady_clock::time_point> brought_back;
  bool settling = false;
  bool page_left = false;  // the page was left for the close: its process answers
  bool ending = false;     // the close's grace is over: the process is ending without the page
  std::function<void()> finish_close;  // set while the close settles
};

std::vector<std::string> arguments_of(GApplicationCommandLine* cl) {
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(cl, &argc);
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  g_strfreev(argv);
  return args;
}

void destroy_window(App& app) {
  if (app.window) {
    GtkWidget* w = app.window;
    app.window = nullptr;
    gtk_widget_destroy(w);
  }
}

// Closing goes through the page, so its unload work (the recovery copy) runs first. A page
// whose process has ended has nothing to answer with: the window goes at once. A page that has
// not been left when the grace is over (WebKit gives up asking it within moments, but leaving it
// needs its process) is frozen or stuck; the view's own teardown would wait on its web process,
// so the process ends here instead: the web process is killed (a stopped one would never go on
// its own) and the host exits. What the page keeps is already on disk.
[[noreturn]] void end_without_page(App& app) {
  app.ending = true;
  std::cerr << "ULMA: the page did not answer the close in time; the window ended without it"
            << std::endl;
  if (app.view) app.view->end_web_process();
  std::fflush(nullptr);
  ::_exit(0);
}

gboolean on_close_grace(gpointer data) {
  auto& app = *static_cast<App*>(data);
  if (app.window && !app.page_left) end_without_page(app);
  return G_SOURCE_REMOVE;
}

void request_close(App& app) {
  if (!app.window) return;
  if (!app.view || app.view->web_process_gone()) {
    destroy_window(app);
    return;
  }
  if (!app.close_asked) {
    app.close_asked = std::chrono::steady_clock::now();
    g_timeout_add(kCloseGraceMs, on_close_grace, &app);
  } else if (!app.page_left && std::chrono::steady_clock::now() - *app.close_asked >=
             std::chrono::milliseconds(kCloseGraceMs)) {
    end_without_page(app);
  }
  app.view->try_close();
}

// The web process ended: see `when_gone` for what follows.
void web_process_gone(App& app, WebKitWebProcessTerminationReason reason) {
  GoneFacts facts;
  facts.ending = app.ending;
  facts.close_settling = static_cast<bool>(app.finish_close);
  facts.close_asked = app.close_asked.has_value();
  facts.brought_back = app.brought_back;
  if (app.view) facts.loaded = app.view->loaded_at();
  facts.now = std::chrono::steady_clock::now();
  const WhenGone next = when_gone(facts);
  switch (next) {
    case WhenGone::nothing:
      return;
    case WhenGone::finish_close: {
      auto finish = app.finish_close;
      finish();
      return;
    }
    case WhenGone::close_window:
      destroy_window(app);
      return;
    case WhenGone::reload:
    case WhenGone::offer_reload:
      break;
  }
  std::cerr << "ULMA: the web process ended unexpectedly ("
            << (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory" : "it crashed or was killed")
            << ")" << std::endl;
  if (!app.view || !app.notice) return;
  const std::string cause = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                ? "The instrument's page ran out of memory and was stopped."
                                : "The instrument's page stopped unexpectedly.";
  if (next == WhenGone::offer_reload) {
    app.notice->show(cause + " It stopped again right after it was reloaded, so it was not "
                             "reloaded again. Choose RELOAD to try once more.",
                     [&app]() {
                       app.brought_back = std::chrono::steady_clock::now();
                       if (app.view) app.view->reload();
                     });
    return;
  }
  app.brought_back = facts.now;
  app.notice->show(cause + " It has been reloaded; a recovery copy, if one was kept, is offered "
                           "on the page.");
  app.view->reload();
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  request_close(*static_cast<App*>(data));
  return TRUE;
}

// The page agreed to close. Its pagehide work runs when it is left, and its storage writes
// travel on to the website data store on their own, which commits them a moment later; the
// store's process dies with this one. So the window hides at once, the page is left for an empty
// one, and the process ends once the store has committed (or after a while).
void on_view_close(WebKitWebView*, gpointer data) {
  auto& app = *static_cast<App*>(data);
  if (!app.view || app.settling) {
    destroy_window(app);
    return;
  }
  app.settling = true;
  if (app.window) gtk_widget_hide(app.window);
  GApplication* gapp = g_application_get_default();
  if (gapp) g_application_hold(gapp);
  auto finish = std::make_shared<bool>(false);
  auto done = [&app, gapp, finish]() {
    if (*finish) return;
    *finish = true;
    app.finish_close = nullptr;
    destroy_window(app);
    if (gapp) g_application_release(gapp);
  };
  app.finish_close = done;
  app.view->leave_page([&app, done]() {
    app.page_left = true;
    if (app.view) app.view->settle_storage(done);
  });
  g_timeout_add_seconds(
      kSettleCap,
      [](gpointer p) -> gboolean {
        auto* f = static_cast<std::function<void()>*>(p);
        (*f)();
        delete f;
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(done));
}

gboolean on_terminate_signal(gpointer data) {
  auto& app = *static_cast<App*>(data);
  if (app.window) {
    request_close(app);
  } else {
    g_application_quit(g_application_get_default());
  }
  return G_SOURCE_CONTINUE;
}

// The test build's own page commands: a report line printed by the host, and a close request.
bool selftest_command(App& app, const std::string& name, const Json& args) {
  if (name == "selftest_report") {
    const Json* line = args.contains("line") ? &args["line"] : nullptr;
    std::printf("%s\n", line && line->is_string() ? line->get<std::string>().c_str() : "");
    std::fflush(stdout);
    return true;
  }
  if (name == "selftest_collect") {
    // The web process collects its JavaScript garbage at once (a probe tells garbage from held).
    if (app.view) {
      webkit_web_context_send_message_to_all_extensions(
          webkit_web_view_get_context(WEBKIT_WEB_VIEW(app.view->widget())),
          webkit_user_message_new("ulma-collect", nullptr));
    }
    return true;
  }
  if (name == "selftest_close") {
    g_idle_add(
        [](gpointer data) -> gboolean {
          request_close(*static_cast<App*>(data));
          return G_SOURCE_REMOVE;
        },
        &app);
    return true;
  }
  return false;
}

// The product mark drawn by the asset generator, in the sizes it made.
void set_window_icon(GtkWindow* win, const AssetTable& assets) {
  GList* icons = nullptr;
  for (const char* key :
       {"/__icons/32x32.png", "/__icons/128x128.png", "/__icons/128x128@2x.png"}) {
    const AssetEntry* e = assets.find(key);
    if (!e) continue;
    auto bytes = decode_entry(*e);
    if (!bytes) continue;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) continue;
    if (gdk_pixbuf_loader_write(loader, bytes->data(), bytes->size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
      if (GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader)) {
        icons = g_list_append(icons, g_object_ref(pb));
      }
    } else {
      gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
  }
  if (icons) gtk_window_set_icon_list(win, icons);
  g_list_free_full(icons, g_object_unref);
}

void open_window(App& app, GtkApplication* gtk, const std::vector<std::string>& args,
                 const std::string& cwd) {
  const Flavour& f = *app.options.flavour;
  app.window = gtk_application_window_new(gtk);
  GtkWindow* win = GTK_WINDOW(app.window);
  gtk_widget_set_name(app.window, "main");
  install_window_style();
  gtk_style_context_add_class(gtk_widget_get_style_context(app.window), "ulma-main");
  gtk_window_set_role(win, "main");
  gtk_window_set_title(win, std::string(f.product_name).c_str());
  gtk_window_set_default_size(win, kWidth, kHeight);
  GdkGeometry hints{};
  hints.min_width = kMinWidth;
  hints.min_height = kMinHeight;
  gtk_window_set_geometry_hints(win, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(win, GTK_WIN_POS_CENTER);
  set_window_icon(win, app.assets);
  g_signal_connect(app.window, "delete-event", G_CALLBACK(on_delete), &app);

  app.dialogs = make_native_dialog_service(win);
  app.reveal = make_native_reveal_service();
  app.ctx =
      std::make_unique<HostContext>(HostContext{app.state, app.env, *app.dialogs, *app.reveal,
                                                app.worker.get(), f.keeps_documents});

  // The setup hook runs before the page exists, so the launch document is in place before the
  // page's first command.
  setup_hook(
      app.state, app.env, args, cwd, [](const std::string& line) { std::cerr << line << std::endl; },
      f.keeps_documents);

  ViewConfig config;
  config.flavour = &f;
  config.assets = &app.assets;
  if (app.options.selftest) {
    if (const char* page = g_getenv("ULMA_SELFTEST_PAGE"); page && page[0] == '/') {
      config.start_path = page;
    } else {
      config.start_path = "/__selftest/index.html";
    }
    if (const char* probe = g_getenv("ULMA_SELFTEST_PROBE");
        probe && std::string_view(probe).starts_with("/__selftest/")) {
      config.probe_module = probe;
    }
    config.test_command = [&app](const std::string& n, const Json& a) {
      return selftest_command(app, n, a);
    };
  }
  app.view = std::make_unique<HostView>(config, *app.ctx);
  g_signal_connect(app.view->widget(), "close", G_CALLBACK(on_view_close), &app);
  app.view->on_web_process_gone(
      [&app](WebKitWebProcessTerminationReason reason) { web_process_gone(app, reason); });
  // The page fills the window; the host's own notice lies over its top edge when it has one.
  app.notice = std::make_unique<WindowNotice>();
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), app.view->widget());
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), app.notice->widget());
  gtk_container_add(GTK_CONTAINER(app.window), overlay);
  app.view->load_start_page();
  gtk_widget_show_all(app.window);
  gtk_window_present(win);
}

void second_launch(App& app, const std::vector<std::string>& args, const std::string& cwd) {
  if (auto doc = second_launch_document(app.state, args, cwd)) {
    if (app.view) app.view->forward_document(*doc);
  }
  if (app.window) gtk_window_present(GTK_WINDOW(app.window));
}

int on_command_line(GApplication* gapp, GApplicationCommandLine* cl, gpointer data) {
  auto& app = *static_cast<App*>(data);
  try {
    const auto args = arguments_of(cl);
    const gchar* cwd_c = g_application_command_line_get_cwd(cl);
    const std::string cwd = cwd_c ? cwd_c : "";
    if (!app.window && !app.view) {
      open_window(app, GTK_APPLICATION(gapp), args, cwd);
    } else {
      second_launch(app, args, cwd);
    }
  } catch (const std::exception& e) {
    std::cerr << "ULMA: " << e.what() << std::endl;
  }
  return 0;
}

// Registers on the session bus; when the name cannot be had, or its holder is not a running
// instance that answers (GLib asks it for its actions), the program runs as an instance of its
// own instead of giving up. Without a bus at all GLib makes every launch its own primary.
GtkApplication* make_application(const Flavour& f) {
  const std::string id(f.application_id);
  GtkApplication* gtk = gtk_application_new(id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  GError* error = nullptr;
  if (g_application_register(G_APPLICATION(gtk), nullptr, &error)) return gtk;
  std::cerr << "ULMA: running without single-instance support: "
            << (error ? error->message : "registration failed") << std::endl;
  g_clear_error(&error);
  g_object_unref(gtk);
  return gtk_application_new(
      id.c_str(), GApplicationFlags(G_APPLICATION_HANDLES_COMMAND_LINE | G_APPLICATION_NON_UNIQUE));
}

struct ContextJob {
  std::span<const std::uint8_t> blob;
  AssetTable table;
  std::string why;
  bool failed = false;
};

void* build_context(void* p) {
  auto* job = static_cast<ContextJob*>(p);
  try {
    job->table = AssetTable::parse(job->blob, &job->why);
    job->failed = job->table.size() == 0;
  } catch (...) {
    job->failed = true;
  }
  return nullptr;
}

}  // namespace

int run_app(const AppOptions& options, int argc, char** argv) {
  App app;
  app.options = options;
  g_set_application_name(std::string(options.flavour->product_name).c_str());
  app.env = Environment::system(std::string(options.flavour->application_id));

  // The application context (the asset table) is built on a thread with a stack of its own.
  ContextJob job{options.asset_blob, {}, {}, false};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  if (int rc = pthread_create(&thread, &attr, build_context, &job); rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
    std::abort();
  }
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  if (job.failed) {
    std::fprintf(stderr, "ULMA: the generated application context failed during creation: %s\n",
                 job.why.empty() ? "empty asset table" : job.why.c_str());
    return 101;
  }
  app.assets = std::move(job.table);

  GtkApplication* gtk = make_application(*options.flavour);
  g_signal_connect(gtk, "command-line", G_CALLBACK(on_command_line), &app);
  guint term = g_unix_signal_add(SIGTERM, on_terminate_signal, &app);
  guint intr = g_unix_signal_add(SIGINT, on_terminate_signal, &app);
  // A second launch forwards its arguments and working directory here and exits with the
  // primary's answer, 0, before any window exists.
  const int status = g_application_run(G_APPLICATION(gtk), argc, argv);
  g_source_remove(term);
  g_source_remove(intr);
  app.view.reset();
  g_object_unref(gtk);
  return status;
}

}  // namespace ulma
