#pragma once

#include <gtk/gtk.h>

namespace shell::gtk {

// Under X11, asks the window manager to move the window from another desktop to the one shown now; a window on
// every desktop stays there. A window manager activates a window on another desktop only by switching the
// screen to that desktop, if at all. Kept apart because the X11 headers define `Status`.
void move_to_current_desktop(GtkWidget* window);

}  // namespace shell::gtk
