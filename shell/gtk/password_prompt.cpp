/*
 * Builds the password card into the overlay on open, makes the web view insensitive and wires the
 * field and buttons. A submit passes the typed text and a settle callback made by settles_ to the
 * prompt's submit; a failure shows its message and clears the field, while a pass or a cancel goes
 * through end, which destroys the widgets and gives the view back its sensitivity and focus.
 * window_ended only drops the widget pointers, since the window's destruction takes the widgets.
 * The `closed` callback runs last in each ending, so it may open the next prompt.
 */
#include "shell/gtk/password_prompt.hpp"

#include <utility>

#include "shell/gtk/loop.hpp"
#include "shell/gtk/widget_style.hpp"

namespace shell::gtk {

namespace {

// The look of the kiosk's overlays in the client's palette, sizes in pixels at the page's 16-pixel rem.
constexpr const char* prompt_css = R"css(
.pelorant-shade { background-color: rgba(42, 27, 22, 0.88); }
.pelorant-card { background-color: #2a1b16; border: 3px solid #c88830; border-radius: 12px; padding: 19px 22px; }
.pelorant-action, .pelorant-text, .pelorant-message, .pelorant-field, .pelorant-button {
  font-family: "Atkinson Hyperlegible", system-ui, sans-serif; font-weight: 700; font-size: 18px;
}
.pelorant-text { color: #fff; }
.pelorant-action { color: #fff; font-size: 22px; }
.pelorant-message { color: #ffb4a8; min-height: 23px; }
.pelorant-field {
  padding: 10px; border-radius: 8px; border: 2px solid #c88830; background-color: #fff; background-image: none;
  color: #000; box-shadow: none; caret-color: #000;
}
.pelorant-button {
  padding: 9px 14px; border: none; border-radius: 8px; color: #fff; background-image: none; box-shadow: none;
  text-shadow: none; -gtk-icon-shadow: none;
}
.pelorant-button label { color: #fff; }
.pelorant-accept { background-color: #286a8c; }
.pelorant-cancel { background-color: #5a4a42; }
)css";

// Left-aligned and wrapping, so long action texts stay within the card's width.
GtkWidget* text_label(const std::string& text, GtkCssProvider* css, const char* name) {
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    add_style(label, css, name);
    return label;
}

GtkWidget* prompt_button(const std::string& text, GtkCssProvider* css, const char* name) {
    GtkWidget* button = gtk_button_new_with_label(text.c_str());
    add_style(button, css, "pelorant-button");
    add_style(button, css, name);
    // The button's child label takes pelorant-text so its font matches the card's other text.
    if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(button))) add_style(label, css, "pelorant-text");
    return button;
}

// Only typed keys go into the field: text a page left on the clipboard, in the primary selection or under a
// drag must not mix with the teacher's password.
void refuse_paste(GtkEntry* field, gpointer) { g_signal_stop_emission_by_name(field, "paste-clipboard"); }

// In a GtkEntry a middle click pastes the primary selection; TRUE stops that press here, other
// buttons go on.
gboolean refuse_middle_click(GtkWidget*, GdkEventButton* event, gpointer) {
    return event->button == GDK_BUTTON_MIDDLE ? TRUE : FALSE;
}

}  // namespace

NativePasswordPrompt::NativePasswordPrompt(GtkOverlay* overlay, GtkWidget* view)
    : overlay_(overlay), view_(view), css_(gtk_css_provider_new()), settles_(on_loop_thread, post) {
    // Parse errors are not reported; an invalid sheet leaves the widgets in the theme's look.
    gtk_css_provider_load_from_data(css_, prompt_css, -1, nullptr);
}

// Drops the reference from gtk_css_provider_new.
NativePasswordPrompt::~NativePasswordPrompt() { g_object_unref(css_); }

void NativePasswordPrompt::open(PasswordPrompt prompt) {
    assert_on_loop();
    if (is_open()) {
        // The open prompt stays untouched; only the new one's `closed` runs.
        if (prompt.closed) prompt.closed();
        return;
    }
    prompt_ = std::move(prompt);
    settles_.next();

    shade_ = gtk_event_box_new();
    add_style(shade_, css_, "pelorant-shade");
    GtkWidget* card = gtk_box_new(GTK_ORIENTATION_VERTICAL, 11);
    add_style(card, css_, "pelorant-card");
    gtk_widget_set_halign(card, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(card, GTK_ALIGN_CENTER);
    // A fixed width of 352 pixels, the height follows the content.
    gtk_widget_set_size_request(card, 352, -1);

    // What the password unlocks, so that a page that asked for the prompt cannot pass one action off as another.
    gtk_box_pack_start(GTK_BOX(card), text_label(prompt_.action, css_, "pelorant-action"), FALSE, FALSE, 0);
    GtkWidget* labelled = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_box_pack_start(GTK_BOX(labelled), text_label(prompt_.label, css_, "pelorant-text"), FALSE, FALSE, 0);
    field_ = gtk_entry_new();
    gtk_entry_set_visibility(GTK_ENTRY(field_), FALSE);
    gtk_entry_set_input_purpose(GTK_ENTRY(field_), GTK_INPUT_PURPOSE_PASSWORD);
    add_style(field_, css_, "pelorant-field");
    g_signal_connect(field_, "paste-clipboard", G_CALLBACK(refuse_paste), nullptr);
    g_signal_connect(field_, "button-press-event", G_CALLBACK(refuse_middle_click), nullptr);
    // Removes the entry's drop target, so dragged text cannot land in the field.
    gtk_drag_dest_unset(field_);
    gtk_box_pack_start(GTK_BOX(labelled), field_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(card), labelled, FALSE, FALSE, 0);

    message_ = text_label("", css_, "pelorant-message");
    gtk_box_pack_start(GTK_BOX(card), message_, FALSE, FALSE, 0);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    GtkWidget* accept = prompt_button(prompt_.accept, css_, "pelorant-accept");
    GtkWidget* cancel = prompt_button(prompt_.cancel, css_, "pelorant-cancel");
    gtk_box_pack_start(GTK_BOX(row), accept, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), cancel, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(card), row, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(shade_), card);

    // The unary plus turns the captureless lambda into a plain function pointer that G_CALLBACK
    // can cast; Enter in the field and the accept button both submit.
    auto on_submit = +[](GtkWidget*, gpointer self) { static_cast<NativePasswordPrompt*>(self)->submit(); };
    g_signal_connect(field_, "activate", G_CALLBACK(on_submit), this);
    g_signal_connect(accept, "clicked", G_CALLBACK(on_submit), this);
    g_signal_connect(cancel, "clicked",
                     G_CALLBACK(+[](GtkWidget*, gpointer self) { static_cast<NativePasswordPrompt*>(self)->close(); }),
                     this);

    // The page keeps showing beneath, but takes nothing while the prompt is open.
    gtk_widget_set_sensitive(view_, FALSE);
    gtk_overlay_add_overlay(overlay_, shade_);
    gtk_widget_show_all(shade_);
    gtk_widget_grab_focus(field_);
}

void NativePasswordPrompt::close() { end(false); }

void NativePasswordPrompt::end(bool passed) {
    assert_on_loop();
    if (!is_open()) return;
    settles_.next();
    // Destroying the shade takes the card and every child; with shade_ null, is_open is false from
    // here on.
    gtk_widget_destroy(shade_);
    shade_ = field_ = message_ = nullptr;
    // Moved out before prompt_ is cleared, so the callback outlives the reset.
    auto closed = std::move(prompt_.closed);
    prompt_ = {};
    gtk_widget_set_sensitive(view_, TRUE);
    gtk_widget_grab_focus(view_);
    // Last: it may open the next prompt.
    if (!passed && closed) closed();
}

void NativePasswordPrompt::window_ended() {
    assert_on_loop();
    if (!is_open()) return;
    settles_.next();
    // The widgets are not destroyed here and the view's sensitivity is not restored: both go with
    // the window.
    shade_ = field_ = message_ = nullptr;
    auto closed = std::move(prompt_.closed);
    prompt_ = {};
    if (closed) closed();
}

bool NativePasswordPrompt::on_key(const GdkEventKey& event) {
    if (!is_open()) return false;
    // Other keys return false, so the window's handler lets them go on to the focused widget of
    // the prompt.
    if (event.keyval != GDK_KEY_Escape) return false;
    close();
    return true;
}

void NativePasswordPrompt::submit() {
    // Without a submit callback, Enter and the accept button do nothing.
    if (!is_open() || !prompt_.submit) return;
    const std::string typed = gtk_entry_get_text(GTK_ENTRY(field_));
    // Each submit sends the field as it stands; each answer is handled when it comes. A copy runs, as an answer
    // given at once may close the prompt and drop its own.
    auto run = prompt_.submit;
    run(typed, settles_.settle([this](const std::optional<std::string>& failure) { settle(failure); }));
}

void NativePasswordPrompt::settle(const std::optional<std::string>& failure) {
    // An answer that comes after the prompt has closed is dropped.
    if (!is_open()) return;
    // No failure means the password passed: the prompt ends with end(true).
    if (!failure) return end(true);
    gtk_label_set_text(GTK_LABEL(message_), failure->c_str());
    // The field is cleared and focused again for another try; the prompt stays open with the
    // message shown.
    gtk_entry_set_text(GTK_ENTRY(field_), "");
    gtk_widget_grab_focus(field_);
}

}  // namespace shell::gtk
