#pragma once

#include <gtk/gtk.h>

namespace shell::gtk {

// A timestamp for presenting the window: the X server's time under X11 (window managers that prevent focus
// stealing ignore "now"), else GDK_CURRENT_TIME. Kept apart because the X11 headers define `Status`.
guint32 user_time(GtkWidget* window);

}  // namespace shell::gtk
