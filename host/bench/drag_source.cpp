// ulma-test-drag-source FILE: a small window at the top left of the screen that offers FILE as
// a dragged file, so a desktop test can drop a real file on the host's window with the pointer.
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace {

std::string g_uri;

void say(const char* what) {
  std::printf("%s\n", what);
  std::fflush(stdout);
}

void on_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
  gchar* uris[] = {const_cast<gchar*>(g_uri.c_str()), nullptr};
  gtk_selection_data_set_uris(data, uris);
  say("data");
}

void on_drag_end(GtkWidget*, GdkDragContext*, gpointer) { say("end"); }

gboolean on_map(GtkWidget*, GdkEvent*, gpointer) {
  say("ready");
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) return 2;
  gchar* u = g_filename_to_uri(argv[1], nullptr, nullptr);
  g_uri = u ? u : "";
  g_free(u);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), box);
  GtkTargetEntry targets[] = {{const_cast<char*>("text/uri-list"), 0, 0}};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, targets, 1, GDK_ACTION_COPY);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(on_data_get), nullptr);
  g_signal_connect(box, "drag-end", G_CALLBACK(on_drag_end), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(on_map), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
