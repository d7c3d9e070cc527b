/*
 * Returns the X server's time for a realized X11 window, else GDK_CURRENT_TIME when unrealized or
 * on another backend.
 */
#include "shell/gtk/x11_time.hpp"

#include <gdk/gdkx.h>

namespace shell::gtk {

guint32 user_time(GtkWidget* window) {
    GdkWindow* native = gtk_widget_get_window(window);
    if (native && GDK_IS_X11_WINDOW(native)) return gdk_x11_get_server_time(native);
    return GDK_CURRENT_TIME;
}

}  // namespace shell::gtk
