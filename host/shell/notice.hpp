// A bar across the top of the window, above the page, for what the host itself must tell the
// operator (the page cannot say it when its own process has ended). It stays until dismissed.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace ulma {

// The instrument's ground, so the window is its own colour from the first frame.
inline constexpr const char* kGroundColour = "#141218";

// Colours the window and the notice; once per process, before the window is shown.
void install_window_style();

class WindowNotice {
 public:
  WindowNotice();
  GtkWidget* widget() const { return bar_; }
  // Shows `text`; with `on_reload` a RELOAD button that calls it (and hides the bar).
  void show(const std::string& text, std::function<void()> on_reload = nullptr);
  void hide();

 private:
  static void on_reload_clicked(GtkButton*, gpointer self);
  static void on_dismiss_clicked(GtkButton*, gpointer self);

  GtkWidget* bar_ = nullptr;  // owned by the overlay once added
  GtkWidget* label_ = nullptr;
  GtkWidget* reload_ = nullptr;
  std::function<void()> on_reload_;
};

}  // namespace ulma
