#pragma once

#include <gtk/gtk.h>

#include "shell/exit_bar_motion.hpp"
#include "shell/window.hpp"

namespace shell::gtk {

// The exit bar of a window: native widgets in the window's overlay, above the web view, so that no page event
// sees or stops their clicks, and below the password prompt, which always covers them. The hot zone is an event
// box along the top edge; the panel slides down from above it. The bar follows the web view's sensitivity, so
// that nothing of it takes the pointer or the focus while the prompt is open. Everything here runs on the loop.
class NativeExitBar {
public:
    // `overlay` holds `view` as its main child.
    NativeExitBar(GtkOverlay* overlay, GtkWidget* view, ExitBar bar);
    ~NativeExitBar();
    NativeExitBar(const NativeExitBar&) = delete;
    NativeExitBar& operator=(const NativeExitBar&) = delete;

    void show_hint();

private:
    static gboolean on_child_position(GtkOverlay*, GtkWidget* widget, GdkRectangle* allocation, gpointer self);
    static gboolean on_tick(GtkWidget*, GdkFrameClock*, gpointer self);
    static gboolean on_timer(gpointer self);

    // The motion has changed: the hint, the panel's place, the slide and the next timer follow it.
    void update();
    void pressed(std::size_t button);
    // The panel takes the pointer only where it is drawn, not in the room kept for its shadow.
    void shape_input();
    // Nothing of the panel shows above the web view's top edge, where a window's own title bar may lie.
    void clip_to_view();

    GtkOverlay* overlay_;
    GtkWidget* view_;
    GtkCssProvider* css_;
    GtkWidget* zone_ = nullptr;
    GtkWidget* panel_ = nullptr;
    GtkWidget* card_ = nullptr;
    GtkWidget* hint_ = nullptr;
    ExitBar bar_;
    ExitBarMotion motion_;
    // Where the panel's top lies now, from the web view's top edge.
    int top_ = 0;
    gulong position_handler_ = 0;
    gulong sensitive_handler_ = 0;
    guint tick_ = 0;
    guint timer_ = 0;
};

}  // namespace shell::gtk
