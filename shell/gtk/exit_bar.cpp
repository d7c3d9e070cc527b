#include "shell/gtk/exit_bar.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>

#include "shell/gtk/loop.hpp"
#include "shell/gtk/widget_style.hpp"

namespace shell::gtk {

namespace {

// Room around the panel for its shadow (6 pixels down, 18 of blur): drawn, but it takes no pointer.
constexpr int shadow_room = 24;

// The look of the web page's bar in the client's palette, sizes in pixels at the page's 16-pixel rem.
constexpr const char* bar_css = R"css(
.pelorant-bar-panel { background-color: transparent; }
.pelorant-bar-card {
  background-color: #2a1b16; border: 2px solid #c88830; border-top-width: 0; border-radius: 0 0 12px 12px;
  padding: 8px 13px; box-shadow: 0 6px 18px rgba(0, 0, 0, 0.45);
}
.pelorant-bar-text {
  font-family: "Atkinson Hyperlegible", system-ui, sans-serif; font-weight: 700; font-size: 15px; color: #fff;
}
.pelorant-bar-hint { font-weight: 400; opacity: 0.85; }
.pelorant-bar-button {
  padding: 8px 14px; min-height: 0; min-width: 0; border: none; border-radius: 8px; color: #fff;
  background-image: none; box-shadow: none; text-shadow: none; -gtk-icon-shadow: none;
}
.pelorant-bar-button label { color: #fff; }
)css";

std::string button_class(std::size_t index) { return "pelorant-bar-button-" + std::to_string(index); }

// Each button's own background, as CSS that only colours parse into: a colour that does not parse leaves the
// panel's.
std::string buttons_css(const ExitBar& bar) {
    std::string css = bar_css;
    for (std::size_t i = 0; i < bar.buttons.size(); ++i) {
        GdkRGBA colour;
        if (!gdk_rgba_parse(&colour, bar.buttons[i].background.c_str())) continue;
        g_autofree char* text = gdk_rgba_to_string(&colour);
        css += "." + button_class(i) + " { background-color: " + text + "; }\n";
    }
    return css;
}

// The hand over a button, as a link has it; the button takes the pointer in an input window of its own.
void pointer_cursor(GtkWidget* button, gpointer) {
    GdkWindow* parent = gtk_widget_get_window(button);
    if (!parent) return;
    g_autoptr(GdkCursor) cursor = gdk_cursor_new_from_name(gtk_widget_get_display(button), "pointer");
    for (GList* child = gdk_window_peek_children(parent); child; child = child->next) {
        gpointer owner = nullptr;
        gdk_window_get_user_data(GDK_WINDOW(child->data), &owner);
        if (owner == button) gdk_window_set_cursor(GDK_WINDOW(child->data), cursor);
    }
}

ExitBarMotion::Time now() { return ExitBarMotion::Clock::now(); }

}  // namespace

NativeExitBar::NativeExitBar(GtkOverlay* overlay, GtkWidget* view, ExitBar bar)
    : overlay_(GTK_OVERLAY(g_object_ref(overlay))),
      view_(GTK_WIDGET(g_object_ref(view))),
      css_(gtk_css_provider_new()),
      bar_(std::move(bar)) {
    assert_on_loop();
    gtk_css_provider_load_from_data(css_, buttons_css(bar_).c_str(), -1, nullptr);

    // The hot zone takes the pointer and the clicks of the top 6 pixels; the page beneath gets none of them.
    zone_ = GTK_WIDGET(g_object_ref_sink(gtk_event_box_new()));
    add_style(zone_, css_, "pelorant-bar-panel");
    gtk_widget_set_size_request(zone_, -1, 6);
    gtk_widget_set_valign(zone_, GTK_ALIGN_START);
    gtk_widget_set_halign(zone_, GTK_ALIGN_FILL);
    gtk_widget_add_events(zone_, GDK_ENTER_NOTIFY_MASK | GDK_POINTER_MOTION_MASK);
    auto show = +[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
        auto* bar = static_cast<NativeExitBar*>(self);
        bar->motion_.show(now());
        bar->update();
        return FALSE;
    };
    g_signal_connect(zone_, "enter-notify-event", G_CALLBACK(show), this);
    g_signal_connect(zone_, "motion-notify-event", G_CALLBACK(show), this);

    // The panel: a window of its own, so that it learns when the pointer leaves it for the page, and not when it
    // moves onto one of its buttons.
    panel_ = GTK_WIDGET(g_object_ref_sink(gtk_event_box_new()));
    add_style(panel_, css_, "pelorant-bar-panel");
    gtk_widget_add_events(panel_, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
    g_signal_connect(panel_, "enter-notify-event", G_CALLBACK(show), this);
    g_signal_connect_after(panel_, "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer self) {
                               static_cast<NativeExitBar*>(self)->clip_to_view();
                           }),
                           this);
    g_signal_connect(panel_, "leave-notify-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventCrossing* event, gpointer self) -> gboolean {
                         if (event->detail == GDK_NOTIFY_INFERIOR) return FALSE;
                         auto* bar = static_cast<NativeExitBar*>(self);
                         bar->motion_.pointer_left(now());
                         bar->update();
                         return FALSE;
                     }),
                     this);
    card_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    add_style(card_, css_, "pelorant-bar-card");
    gtk_widget_set_margin_start(card_, shadow_room);
    gtk_widget_set_margin_end(card_, shadow_room);
    gtk_widget_set_margin_bottom(card_, shadow_room);
    g_signal_connect_after(card_, "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer self) {
                               static_cast<NativeExitBar*>(self)->shape_input();
                           }),
                           this);
    gtk_container_add(GTK_CONTAINER(panel_), card_);

    hint_ = gtk_label_new(bar_.hint.c_str());
    add_style(hint_, css_, "pelorant-bar-text");
    add_style(hint_, css_, "pelorant-bar-hint");
    gtk_label_set_line_wrap(GTK_LABEL(hint_), TRUE);
    gtk_widget_set_no_show_all(hint_, TRUE);
    gtk_box_pack_start(GTK_BOX(card_), hint_, FALSE, FALSE, 0);
    for (std::size_t i = 0; i < bar_.buttons.size(); ++i) {
        GtkWidget* button = gtk_button_new_with_label(bar_.buttons[i].text.c_str());
        add_style(button, css_, "pelorant-bar-button");
        add_style(button, css_, button_class(i).c_str());
        if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(button))) add_style(label, css_, "pelorant-bar-text");
        gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
        // A click leaves the keyboard focus where it was; Tab still reaches the buttons, and shows the panel.
        gtk_widget_set_focus_on_click(button, FALSE);
        g_object_set_data(G_OBJECT(button), "pelorant-index", GSIZE_TO_POINTER(i));
        g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton* clicked, gpointer self) {
                             const auto index =
                                 GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(clicked), "pelorant-index"));
                             static_cast<NativeExitBar*>(self)->pressed(index);
                         }),
                         this);
        g_signal_connect(button, "focus-in-event", G_CALLBACK(show), this);
        g_signal_connect_after(button, "realize", G_CALLBACK(pointer_cursor), nullptr);
        gtk_box_pack_start(GTK_BOX(card_), button, FALSE, FALSE, 0);
    }

    position_handler_ = g_signal_connect(overlay_, "get-child-position", G_CALLBACK(on_child_position), this);
    auto follow = +[](GObject*, GParamSpec*, gpointer self) {
        auto* bar = static_cast<NativeExitBar*>(self);
        const gboolean sensitive = gtk_widget_get_sensitive(bar->view_);
        gtk_widget_set_sensitive(bar->zone_, sensitive);
        gtk_widget_set_sensitive(bar->panel_, sensitive);
    };
    sensitive_handler_ = g_signal_connect(view_, "notify::sensitive", G_CALLBACK(follow), this);
    follow(nullptr, nullptr, this);

    // Beneath whatever the overlay holds already: a password prompt that is open stays on top.
    gtk_overlay_add_overlay(overlay_, zone_);
    gtk_overlay_add_overlay(overlay_, panel_);
    gtk_overlay_set_overlay_pass_through(overlay_, panel_, TRUE);
    gtk_overlay_reorder_overlay(overlay_, zone_, 0);
    gtk_overlay_reorder_overlay(overlay_, panel_, 1);
    gtk_widget_show_all(zone_);
    gtk_widget_show_all(panel_);
}

NativeExitBar::~NativeExitBar() {
    if (timer_) g_source_remove(timer_);
    if (tick_) gtk_widget_remove_tick_callback(panel_, tick_);
    g_signal_handler_disconnect(overlay_, position_handler_);
    g_signal_handler_disconnect(view_, sensitive_handler_);
    gtk_widget_destroy(zone_);
    gtk_widget_destroy(panel_);
    g_object_unref(zone_);
    g_object_unref(panel_);
    g_object_unref(css_);
    g_object_unref(view_);
    g_object_unref(overlay_);
}

void NativeExitBar::show_hint() {
    motion_.show_hint(now());
    update();
}

void NativeExitBar::pressed(std::size_t button) {
    if (button >= bar_.buttons.size()) return;
    // A copy runs, as what it does may take this bar away.
    auto press = bar_.buttons[button].press;
    if (press) press();
}

void NativeExitBar::update() {
    const auto at = now();
    gtk_widget_set_visible(hint_, motion_.hint_shown());
    gtk_widget_queue_allocate(GTK_WIDGET(overlay_));
    if (motion_.sliding(at) && !tick_) tick_ = gtk_widget_add_tick_callback(panel_, on_tick, this, nullptr);
    if (timer_) g_source_remove(timer_);
    timer_ = 0;
    if (auto due = motion_.next_due()) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - at).count();
        timer_ = g_timeout_add(static_cast<guint>(std::max<decltype(wait)>(wait, 0)), on_timer, this);
    }
}

gboolean NativeExitBar::on_timer(gpointer data) {
    auto* self = static_cast<NativeExitBar*>(data);
    self->timer_ = 0;
    self->motion_.advance(now());
    self->update();
    return G_SOURCE_REMOVE;
}

gboolean NativeExitBar::on_tick(GtkWidget*, GdkFrameClock*, gpointer data) {
    auto* self = static_cast<NativeExitBar*>(data);
    gtk_widget_queue_allocate(GTK_WIDGET(self->overlay_));
    if (self->motion_.sliding(now())) return G_SOURCE_CONTINUE;
    self->tick_ = 0;
    return G_SOURCE_REMOVE;
}

// Centred along the top edge, at most nearly as wide as the view, and as far down as the slide has come: fully
// above the edge, its shadow included, when hidden.
gboolean NativeExitBar::on_child_position(GtkOverlay*, GtkWidget* widget, GdkRectangle* allocation, gpointer data) {
    auto* self = static_cast<NativeExitBar*>(data);
    if (widget != self->panel_) return FALSE;
    const int view_width = gtk_widget_get_allocated_width(self->view_);
    int least = 0, natural = 0;
    gtk_widget_get_preferred_width(widget, &least, &natural);
    const int width = std::max(least, std::min(natural, view_width * 96 / 100 + 2 * shadow_room));
    int least_height = 0, height = 0;
    gtk_widget_get_preferred_height_for_width(widget, width, &least_height, &height);
    const double hidden = (height - shadow_room) * 1.2 + shadow_room;
    allocation->x = (view_width - width) / 2;
    allocation->y = static_cast<int>(std::lround(-hidden * (1 - self->motion_.position(now()))));
    self->top_ = allocation->y;
    allocation->width = width;
    allocation->height = height;
    return TRUE;
}

void NativeExitBar::shape_input() {
    GdkWindow* window = gtk_widget_get_window(panel_);
    if (!window || !gtk_widget_get_has_window(panel_)) return;
    GtkAllocation card;
    gtk_widget_get_allocation(card_, &card);
    const cairo_rectangle_int_t drawn{card.x, card.y, card.width, card.height};
    cairo_region_t* region = cairo_region_create_rectangle(&drawn);
    gdk_window_input_shape_combine_region(window, region, 0, 0);
    cairo_region_destroy(region);
}

// The overlay lays the panel in a window of its own, which it does not clip to the web view.
void NativeExitBar::clip_to_view() {
    GdkWindow* layer = gtk_widget_get_parent_window(panel_);
    if (!layer || layer == gtk_widget_get_window(GTK_WIDGET(overlay_))) return;
    const int width = gtk_widget_get_allocated_width(panel_);
    const int height = gtk_widget_get_allocated_height(panel_);
    const int above = std::clamp(-top_, 0, height);
    const cairo_rectangle_int_t inside{0, above, width, height - above};
    cairo_region_t* region = cairo_region_create_rectangle(&inside);
    gdk_window_shape_combine_region(layer, region, 0, 0);
    cairo_region_destroy(region);
}

}  // namespace shell::gtk
