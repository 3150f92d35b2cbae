// The desktop implementations of the core's dialog and reveal services.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "../services.hpp"

namespace ulma {

// File dialogs parented to the main window (which may be null before it exists).
std::unique_ptr<DialogService> make_native_dialog_service(GtkWindow* parent);
// The file manager over the session bus, else the folder's default handler.
std::unique_ptr<RevealService> make_native_reveal_service();

}  // namespace ulma
