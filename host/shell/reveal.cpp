// Showing an item in the file manager: the desktop's FileManager1 interface over the session
// bus selects it in its folder; without one, the folder itself is opened with its default
// handler.
#include <gio/gio.h>

#include "native_services.hpp"
#include "gobject.hpp"

namespace ulma {

namespace {

constexpr const char* kBusName = "org.freedesktop.FileManager1";
constexpr const char* kObjectPath = "/org/freedesktop/FileManager1";
constexpr const char* kInterface = "org.freedesktop.FileManager1";
// Long enough for a file manager to be started on demand; the call holds the main loop.
constexpr int kCallTimeoutMs = 8000;

std::string text_of(GError* e, const char* fallback) { return e && e->message ? e->message : fallback; }

// No file manager behind the name (or none that speaks the interface, or none that answers):
// the folder is opened instead. A file manager that answers with its own refusal is believed.
bool no_file_manager(const GError* e) {
  if (!e) return true;
  if (e->domain == G_IO_ERROR) return e->code == G_IO_ERROR_TIMED_OUT || e->code == G_IO_ERROR_CLOSED;
  if (e->domain != G_DBUS_ERROR) return false;
  switch (e->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_NO_REPLY:
    case G_DBUS_ERROR_TIMEOUT:
    case G_DBUS_ERROR_TIMED_OUT:
    case G_DBUS_ERROR_UNKNOWN_METHOD:
    case G_DBUS_ERROR_UNKNOWN_OBJECT:
    case G_DBUS_ERROR_UNKNOWN_INTERFACE:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
      return true;
    default:
      return false;
  }
}

// The operator reads this in the page's status line: what failed, in plain words, and where
// the item is, so it can still be found by hand.
std::string not_shown(const std::filesystem::path& item, const std::string& why) {
  std::error_code ec;
  const char* what = std::filesystem::is_directory(item, ec) ? "the folder is at " : "the file is at ";
  return "the folder could not be shown" + why + "; " + what + path_text(item);
}

class NativeReveal final : public RevealService {
 public:
  Status show_item(const std::filesystem::path& canonical) override {
    GError* raw = nullptr;
    GRef<GDBusConnection> bus = GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    GErrorPtr bus_error(raw);
    if (bus) {
      GChars uri(g_filename_to_uri(canonical.c_str(), nullptr, nullptr));
      const gchar* uris[] = {uri.get(), nullptr};
      raw = nullptr;
      GVariant* reply = g_dbus_connection_call_sync(
          bus.get(), kBusName, kObjectPath, kInterface, "ShowItems", g_variant_new("(^ass)", uris, ""),
          nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &raw);
      if (reply) {
        g_variant_unref(reply);
        return Unit{};
      }
      GErrorPtr call_error(raw);
      if (!no_file_manager(call_error.get())) {
        // A file manager answered with its own refusal: its words are believed and passed on.
        if (call_error) g_dbus_error_strip_remote_error(call_error.get());
        return UlmaError::make("reveal-failed", text_of(call_error.get(), "the file manager refused"));
      }
    }

    // No file manager on the bus (or no bus): the enclosing folder, opened by its default handler.
    const std::filesystem::path folder = canonical.has_parent_path() ? canonical.parent_path() : canonical;
    GChars folder_uri(g_filename_to_uri(folder.c_str(), nullptr, nullptr));
    raw = nullptr;
    if (folder_uri && g_app_info_launch_default_for_uri(folder_uri.get(), nullptr, &raw)) return Unit{};
    GErrorPtr open_error(raw);
    std::string why = ", as no file manager is available";
    if (open_error && open_error->message) why += std::string(" (") + open_error->message + ")";
    return UlmaError::make("reveal-failed", not_shown(canonical, why));
  }
};

}  // namespace

std::unique_ptr<RevealService> make_native_reveal_service() { return std::make_unique<NativeReveal>(); }

}  // namespace ulma
