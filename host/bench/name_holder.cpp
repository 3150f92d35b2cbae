// ulma-test-name-holder NAME: owns a bus name without being an application, then waits. Lets
// the desktop tests stage a foreign holder of the application's name.
#include <gio/gio.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name(
      G_BUS_TYPE_SESSION, argv[1], G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, nullptr,
      [](GDBusConnection*, const gchar*, gpointer) {
        std::printf("owned\n");
        std::fflush(stdout);
      },
      [](GDBusConnection*, const gchar*, gpointer l) {
        std::printf("lost\n");
        std::fflush(stdout);
        g_main_loop_quit(static_cast<GMainLoop*>(l));
      },
      loop, nullptr);
  g_main_loop_run(loop);
  return 1;
}
