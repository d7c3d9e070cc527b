/*
 * Moves a realized X11-backed window to the shown desktop; an unrealized or non-X11 window is left
 * alone.
 */
#include "shell/gtk/x11_desktop.hpp"

#include <gdk/gdkx.h>

namespace shell::gtk {

void move_to_current_desktop(GtkWidget* window) {
    GdkWindow* native = gtk_widget_get_window(window);
    if (native && GDK_IS_X11_WINDOW(native)) gdk_x11_window_move_to_current_desktop(native);
}

}  // namespace shell::gtk
