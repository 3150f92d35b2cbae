// The native open and save dialogs: GtkFileChooserNative, shown without blocking the window;
// the answer reaches the command from the dialog's response on the main loop.
#include <gtk/gtk.h>

#include <exception>
#include <iostream>
#include <memory>
#include <utility>

#include "../store/dialog_names.hpp"
#include "native_services.hpp"
#include "gobject.hpp"

namespace ulma {

namespace {

// One dialog on screen: the chooser, our filters by their toolkit objects, and who waits.
struct Showing {
  GtkFileChooserNative* chooser = nullptr;  // our reference, dropped when the dialog answers
  std::vector<std::pair<GtkFileFilter*, std::vector<std::string>>> filters;
  DialogService::OpenDone open_done;
  DialogService::SaveDone save_done;
};

std::unique_ptr<Showing> make_showing(GtkWindow* parent, GtkFileChooserAction action,
                                      const std::vector<DialogFilter>& filters,
                                      const std::filesystem::path& folder) {
  auto s = std::make_unique<Showing>();
  // No title. Left to itself the open dialog shows an empty "Recent" view, so both start in
  // the folder the command names.
  s->chooser = gtk_file_chooser_native_new(nullptr, parent, action, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(s->chooser), parent != nullptr);
  if (!folder.empty()) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(s->chooser), folder.c_str());
  for (const DialogFilter& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string& ext : f.extensions)
      gtk_file_filter_add_pattern(filter, store::case_insensitive_pattern(ext).c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(s->chooser), filter);  // takes the floating ref
    s->filters.emplace_back(filter, f.extensions);
  }
  return s;
}

std::optional<std::filesystem::path> local_path(GFile* file) {
  GChars path(g_file_get_path(file));
  if (!path) return std::nullopt;  // not a local file
  return std::filesystem::path(path.get());
}

std::vector<std::filesystem::path> picked_files(GtkFileChooser* chooser) {
  std::vector<std::filesystem::path> out;
  GSList* files = gtk_file_chooser_get_files(chooser);
  for (GSList* it = files; it; it = it->next) {
    auto* file = static_cast<GFile*>(it->data);
    if (auto p = local_path(file)) out.push_back(std::move(*p));
    g_object_unref(file);
  }
  g_slist_free(files);
  return out;
}

std::optional<SaveChoice> chosen_file(GtkFileChooser* chooser, const Showing& s) {
  GRef<GFile> file = GRef<GFile>::adopt(gtk_file_chooser_get_file(chooser));
  if (!file) return std::nullopt;
  std::optional<std::filesystem::path> path = local_path(file.get());
  if (!path) return std::nullopt;
  GtkFileFilter* selected = gtk_file_chooser_get_filter(chooser);
  for (const auto& [filter, extensions] : s.filters)
    if (filter == selected) return store::with_filter_extension(*path, extensions);
  return SaveChoice{*path, false};
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Showing> s(static_cast<Showing*>(data));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  const bool accepted = response == GTK_RESPONSE_ACCEPT;
  // Nothing may escape into the toolkit: a failure becomes the command's one answer.
  const auto failed = [](const char* what) { return UlmaError::make("dialog-failed", what); };
  try {
    if (s->open_done) {
      Result<std::vector<std::filesystem::path>> r = std::vector<std::filesystem::path>{};
      try {
        if (accepted) r = picked_files(chooser);
      } catch (const std::exception& e) {
        r = failed(e.what());
      }
      s->open_done(std::move(r));
    } else if (s->save_done) {
      Result<std::optional<SaveChoice>> r = std::optional<SaveChoice>{};
      try {
        if (accepted) r = chosen_file(chooser, *s);
      } catch (const std::exception& e) {
        r = failed(e.what());
      }
      s->save_done(std::move(r));
    }
  } catch (const std::exception& e) {
    // The commands' own answers are guarded; this only keeps the toolkit's stack intact.
    std::cerr << "ULMA: a dialog's answer failed: " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "ULMA: a dialog's answer failed" << std::endl;
  }
  g_object_unref(s->chooser);
}

void show(std::unique_ptr<Showing> s) {
  GtkNativeDialog* dialog = GTK_NATIVE_DIALOG(s->chooser);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), s.release());
  gtk_native_dialog_show(dialog);
}

class NativeDialogs final : public DialogService {
 public:
  explicit NativeDialogs(GtkWindow* parent) : parent_(parent) {}

  void open_files(const std::vector<DialogFilter>& filters, bool multiple,
                  const std::filesystem::path& folder, OpenDone done) override {
    // A fault here reaches the dispatcher's guard, which answers `dialog-failed` and logs it.
    auto s = make_showing(parent_, GTK_FILE_CHOOSER_ACTION_OPEN, filters, folder);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(s->chooser), multiple);
    s->open_done = std::move(done);
    show(std::move(s));
  }

  void save_file(const std::vector<DialogFilter>& filters, const std::string& default_name,
                 const std::filesystem::path& folder, SaveDone done) override {
    auto s = make_showing(parent_, GTK_FILE_CHOOSER_ACTION_SAVE, filters, folder);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(s->chooser);
    gtk_file_chooser_set_current_name(chooser, default_name.c_str());
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    s->save_done = std::move(done);
    show(std::move(s));
  }

 private:
  GtkWindow* parent_;
};

}  // namespace

std::unique_ptr<DialogService> make_native_dialog_service(GtkWindow* parent) {
  return std::make_unique<NativeDialogs>(parent);
}

}  // namespace ulma
