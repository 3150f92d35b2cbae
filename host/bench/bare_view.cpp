// A bare WebKitGTK window that loads a one-line page and prints "first-script" when that page's
// script runs: the yardstick the host's own start is measured against.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(ucm, "bench");
  g_signal_connect(ucm, "script-message-received::bench",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue*, gpointer) {
                     std::printf("first-script\n");
                     std::fflush(stdout);
                   }),
                   nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(ucm);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                            "<script>webkit.messageHandlers.bench.postMessage(1)</script>",
                            "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
