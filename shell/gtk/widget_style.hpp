#pragma once

#include <gtk/gtk.h>

namespace shell::gtk {

// Gives a widget a class of the client's own style sheet, above the theme's, so that a theme cannot restyle the
// client's own overlays.
inline void add_style(GtkWidget* widget, GtkCssProvider* css, const char* name) {
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    gtk_style_context_add_class(context, name);
}

}  // namespace shell::gtk
