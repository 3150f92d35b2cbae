/*
 * Styles the window and runs the bar that shows host messages. The style is installed for the
 * whole screen and matches the bar by its CSS class. The constructor builds the bar hidden; show
 * fills it and keeps the reload callback, and both buttons end in hide, which drops that callback.
 */
#include "notice.hpp"

namespace ulma {

void install_window_style() {
  static bool done = false;
  if (done) return;
  done = true;
  GdkScreen* screen = gdk_screen_get_default();
  if (!screen) return;
  GtkCssProvider* css = gtk_css_provider_new();
  // Copper on the ground, void text: the page's own palette, and unmistakable above it.
  const std::string rules = std::string("window.ulma-main { background-color: ") + kGroundColour +
                            "; }\n"
                            ".ulma-notice { background-color: #c98a5a; color: " + kGroundColour +
                            "; padding: 8px 16px; font-family: 'IBM Plex Mono', monospace;"
                            " font-size: 13px; }\n"
                            ".ulma-notice button { background: " + kGroundColour + "; color: #e9e4d8;"
                            " border: none; border-radius: 0; box-shadow: none; text-shadow: none;"
                            " padding: 4px 14px; margin-left: 12px; }\n";
  gtk_css_provider_load_from_data(css, rules.c_str(), -1, nullptr);
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The screen holds its own reference to the provider, so the style outlives this one.
  g_object_unref(css);
}

WindowNotice::WindowNotice() {
  bar_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(bar_), "ulma-notice");
  gtk_widget_set_halign(bar_, GTK_ALIGN_FILL);
  gtk_widget_set_valign(bar_, GTK_ALIGN_START);
  gtk_widget_set_name(bar_, "notice");
  label_ = gtk_label_new(nullptr);
  gtk_label_set_xalign(GTK_LABEL(label_), 0);
  gtk_label_set_line_wrap(GTK_LABEL(label_), TRUE);
  gtk_label_set_selectable(GTK_LABEL(label_), FALSE);
  gtk_box_pack_start(GTK_BOX(bar_), label_, TRUE, TRUE, 0);
  reload_ = gtk_button_new_with_label("RELOAD");
  // The handlers get a bare pointer to this object, so it must stay at its address for as long as
  // the buttons can be clicked.
  g_signal_connect(reload_, "clicked", G_CALLBACK(on_reload_clicked), this);
  gtk_box_pack_start(GTK_BOX(bar_), reload_, FALSE, FALSE, 0);
  GtkWidget* dismiss = gtk_button_new_with_label("\u2715");
  gtk_widget_set_tooltip_text(dismiss, "Dismiss");
  g_signal_connect(dismiss, "clicked", G_CALLBACK(on_dismiss_clicked), this);
  gtk_box_pack_start(GTK_BOX(bar_), dismiss, FALSE, FALSE, 0);
  // Shown one by one because the bar is kept out of show_all; the reload button is left out, as
  // show decides on it each time.
  gtk_widget_show(label_);
  gtk_widget_show(dismiss);
  // The window's show_all leaves the bar hidden until there is something to say.
  gtk_widget_set_no_show_all(bar_, TRUE);
}

void WindowNotice::show(const std::string& text, std::function<void()> on_reload) {
  gtk_label_set_text(GTK_LABEL(label_), text.c_str());
  on_reload_ = std::move(on_reload);
  // Without a callback the button is hidden, even if an earlier notice had shown it.
  gtk_widget_set_visible(reload_, static_cast<bool>(on_reload_));
  gtk_widget_show(bar_);
}

void WindowNotice::hide() {
  on_reload_ = nullptr;
  gtk_widget_hide(bar_);
}

void WindowNotice::on_reload_clicked(GtkButton*, gpointer self) {
  auto* n = static_cast<WindowNotice*>(self);
  // Taken out first because hide clears the member. Hiding comes before the call so that a notice
  // shown by the callback itself stays up.
  auto reload = std::move(n->on_reload_);
  n->hide();
  if (reload) reload();
}

void WindowNotice::on_dismiss_clicked(GtkButton*, gpointer self) {
  static_cast<WindowNotice*>(self)->hide();
}

}  // namespace ulma
