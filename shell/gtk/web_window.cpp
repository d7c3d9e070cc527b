#include "shell/gtk/web_window.hpp"

#include <cmath>

#include "lib/text/js_string.hpp"
#include "shell/gtk/gtk_app.hpp"
#include "shell/gtk/loop.hpp"
#include "shell/gtk/page_requests.hpp"
#include "shell/gtk/x11_desktop.hpp"
#include "shell/gtk/x11_time.hpp"
#include "shell/local_origin.hpp"
#include "shell/page_scripts.hpp"

namespace shell::gtk {

namespace {

std::string property_text(JSCValue* object, const char* name) {
    g_autoptr(JSCValue) value = jsc_value_object_get_property(object, name);
    if (!value || !jsc_value_is_string(value)) return {};
    g_autofree char* chars = jsc_value_to_string(value);
    return chars ? chars : "";
}

bool property_true(JSCValue* object, const char* name) {
    g_autoptr(JSCValue) value = jsc_value_object_get_property(object, name);
    return value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
}

// Counts the texts a page call carries in UTF-16 code units, inside the message's own script context, so that
// nothing is copied out to be measured. That context holds only what WebKit deserialised there: no page code.
constexpr const char* measure_call_source = R"JS((function (message) {
  var length = 0;
  var keys = ['cmd', 'args', 'key', 'url'];
  for (var i = 0; i < keys.length; i++) {
    var value = message[keys[i]];
    if (typeof value === 'string') length += value.length;
  }
  return length;
}))JS";

// Whether a page call stays within the bound; one that cannot be measured does not. On the loop.
bool within_call_limit(JSCValue* message) {
    // Made once per context; the value holds its context, so no other context can take its address meanwhile.
    static JSCValue* measure = nullptr;
    JSCContext* context = jsc_value_get_context(message);
    if (!measure || jsc_value_get_context(measure) != context) {
        if (measure) g_object_unref(measure);
        measure = jsc_context_evaluate(context, measure_call_source, -1);
    }
    if (!measure || !jsc_value_is_function(measure)) return false;
    g_autoptr(JSCValue) length = jsc_value_function_call(measure, JSC_TYPE_VALUE, message, G_TYPE_NONE);
    if (jsc_context_get_exception(context)) {
        jsc_context_clear_exception(context);
        return false;
    }
    return length && jsc_value_is_number(length) && jsc_value_to_double(length) <= double(page_call_limit);
}

// Holds the page's pending promise until the reply arrives; the references go on the loop, wherever the last
// holder lets go.
class PendingReply {
public:
    PendingReply(JSCContext* context, WebKitScriptMessageReply* reply)
        : context_(JSC_CONTEXT(g_object_ref(context))), reply_(webkit_script_message_reply_ref(reply)) {}
    ~PendingReply() {
        JSCContext* context = context_;
        WebKitScriptMessageReply* reply = reply_;
        post([context, reply] {
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        });
    }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    // The page's API parses the text and resolves with `value` when `ok`, else rejects with it.
    void answer(bool ok, const std::string& json) {
        assert_on_loop();
        const std::string wrapped = std::string("{\"ok\":") + (ok ? "true" : "false") + ",\"value\":" + json + "}";
        g_autoptr(GBytes) bytes = g_bytes_new(wrapped.data(), wrapped.size());
        g_autoptr(JSCValue) value = jsc_value_new_string_from_bytes(context_, bytes);
        webkit_script_message_reply_return_value(reply_, value);
    }

private:
    JSCContext* context_;
    WebKitScriptMessageReply* reply_;
};

// A new reference, or null when the image's size and pixels do not match.
GdkPixbuf* icon_pixbuf(const RgbaImage& image) {
    const std::size_t expected = static_cast<std::size_t>(image.width) * image.height * 4;
    if (image.width == 0 || image.height == 0 || image.pixels.size() != expected) return nullptr;
    g_autoptr(GBytes) bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
    return gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                     static_cast<int>(image.height), static_cast<int>(image.width) * 4);
}

void add_script(WebKitUserContentManager* manager, const std::string& source, WebKitUserContentInjectedFrames frames) {
    g_autoptr(WebKitUserScript) script =
        webkit_user_script_new(source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
}

void set_size_limits(GtkWindow* window, const WindowOptions& o) {
    if (!o.min_width && !o.min_height && !o.max_width && !o.max_height) return;
    GdkGeometry geometry{};
    int hints = 0;
    if (o.min_width || o.min_height) {
        geometry.min_width = static_cast<int>(o.min_width.value_or(0));
        geometry.min_height = static_cast<int>(o.min_height.value_or(0));
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (o.max_width || o.max_height) {
        geometry.max_width = static_cast<int>(o.max_width.value_or(G_MAXSHORT));
        geometry.max_height = static_cast<int>(o.max_height.value_or(G_MAXSHORT));
        hints |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
}

// A new reference.
WebKitSettings* new_web_settings(const WindowOptions& o) {
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, o.devtools.value_or(false));
    webkit_settings_set_enable_javascript(settings, !o.scripts_off);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    if (o.user_agent) webkit_settings_set_user_agent(settings, o.user_agent->c_str());
    return settings;
}

// The keys the client may ask for, by their hardware code: the Linux input code plus 8 under X11 and Wayland
// alike, so that a key is the same whatever the keyboard layout.
KeyPress key_press(const GdkEventKey& event) {
    KeyPress press;
    switch (event.hardware_keycode) {
        case 24:
            press.key = KeyPress::Key::Q;
            break;
        case 39:
            press.key = KeyPress::Key::S;
            break;
        case 70:
            press.key = KeyPress::Key::F4;
            break;
        case 95:
            press.key = KeyPress::Key::F11;
            break;
        default:
            break;
    }
    press.ctrl = (event.state & GDK_CONTROL_MASK) != 0;
    press.shift = (event.state & GDK_SHIFT_MASK) != 0;
    press.alt = (event.state & GDK_MOD1_MASK) != 0;
    return press;
}

}  // namespace

WebWindow::WebWindow(GtkApp& app, WindowParts parts)
    : app_(app), parts_(std::move(parts)), fullscreen_(parts_.options.fullscreen) {}

WebWindow::~WebWindow() = default;

lib::Status WebWindow::create(WebKitWebContext* context) {
    assert_on_loop();
    create_window();
    create_view(context);
    connect_signals();
    open_ = true;
    show();
    return {};
}

void WebWindow::create_window() {
    const WindowOptions& o = parts_.options;
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_title(window, o.title.c_str());
    gtk_window_set_default_size(window, static_cast<int>(std::lround(o.width)),
                                static_cast<int>(std::lround(o.height)));
    gtk_window_set_resizable(window, o.resizable);
    gtk_window_set_decorated(window, o.decorations);
    gtk_window_set_deletable(window, o.closable);
    gtk_window_set_keep_above(window, o.pinned_above);
    gtk_window_set_keep_below(window, o.pinned_below);
    gtk_window_set_skip_taskbar_hint(window, o.hidden_from_taskbar);
    gtk_window_set_focus_on_map(window, o.focus);
    set_size_limits(window, o);
    if (o.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    if (o.x && o.y) gtk_window_move(window, static_cast<int>(*o.x), static_cast<int>(*o.y));
    if (o.maximized) gtk_window_maximize(window);
    if (o.fullscreen) gtk_window_fullscreen(window);
    if (app_.config().default_icon) {
        g_autoptr(GdkPixbuf) icon = icon_pixbuf(*app_.config().default_icon);
        if (icon) gtk_window_set_icon(window, icon);
    }
}

WebKitUserContentManager* WebWindow::new_content_manager() {
    // The global page scripts run in every frame, the window's own only in the main frame; both before the
    // page's scripts, in the order given.
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    for (const auto& script : app_.config().page_scripts)
        add_script(content, script, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
    for (const auto& script : parts_.init_scripts) add_script(content, script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
    const std::string channel(page_call_channel);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, channel.c_str(), nullptr);
    g_signal_connect(content, ("script-message-with-reply-received::" + channel).c_str(), G_CALLBACK(on_page_message),
                     this);
    return content;
}

void WebWindow::create_view(WebKitWebContext* context) {
    g_autoptr(WebKitUserContentManager) content = new_content_manager();
    g_autoptr(WebKitSettings) settings = new_web_settings(parts_.options);
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                         "settings", settings, nullptr));
    if (parts_.options.transparent) {
        GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view_, &clear);
    }
    connect_page_requests(view_, context, parts_.page_request);
}

void WebWindow::connect_signals() {
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "notify::uri", G_CALLBACK(on_uri_changed), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    g_signal_connect(view_, "notify::is-web-process-responsive", G_CALLBACK(on_responsive_changed), this);
    g_signal_connect(view_, "print", G_CALLBACK(on_print), this);
    g_signal_connect(view_, "enter-fullscreen", G_CALLBACK(on_enter_element_fullscreen), this);
    g_signal_connect(view_, "leave-fullscreen", G_CALLBACK(on_leave_element_fullscreen), this);
    // The overlay lays the password prompt over the web view.
    overlay_ = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay_), GTK_WIDGET(view_));
    gtk_container_add(GTK_CONTAINER(window_), overlay_);
    prompt_ = std::make_unique<NativePasswordPrompt>(GTK_OVERLAY(overlay_), GTK_WIDGET(view_));
    // Connected to the window, so it runs before the window hands the key to the web view or the prompt.
    g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key_press), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(on_state), this);
    // A window manager's show-desktop and its switch to another desktop unmap the window without making it iconic.
    g_signal_connect(window_, "unmap-event", G_CALLBACK(on_unmap), this);
    gtk_widget_add_events(window_, GDK_VISIBILITY_NOTIFY_MASK);
    g_signal_connect(window_, "visibility-notify-event", G_CALLBACK(on_visibility), this);
    g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
    g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
}

void WebWindow::show() {
    load_own(local_origin_address(parts_.options.url), false);
    if (parts_.options.visible) {
        gtk_widget_show_all(window_);
    } else {
        gtk_widget_show(GTK_WIDGET(view_));
        gtk_widget_show(overlay_);
        gtk_widget_realize(window_);
    }
}

void WebWindow::destroy() {
    assert_on_loop();
    if (window_) gtk_widget_destroy(window_);
}

lib::Status WebWindow::when_open(const std::function<void()>& work) const {
    return on_loop([this, &work]() -> lib::Status {
        if (!open_) return lib::fail("the window `" + parts_.options.label + "` is closed");
        work();
        return {};
    });
}

lib::Result<std::string> WebWindow::url() const {
    // The copy follows every change on the loop, so no caller has to wait for the loop's turn.
    std::lock_guard lock(uri_mutex_);
    if (!open_) return lib::fail("the window `" + parts_.options.label + "` is closed");
    return uri_;
}

lib::Result<bool> WebWindow::shows_error_page() const {
    return on_loop([this]() -> lib::Result<bool> {
        if (!open_) return lib::fail("the window `" + parts_.options.label + "` is closed");
        return error_page_;
    });
}

lib::Status WebWindow::load(std::string url) {
    if (!open_) return lib::fail("the window `" + parts_.options.label + "` is closed");
    post([this, url = std::move(url)] {
        if (open_) load_own(local_origin_address(url), false);
    });
    return {};
}

lib::Status WebWindow::replace(std::string url) {
    if (!open_) return lib::fail("the window `" + parts_.options.label + "` is closed");
    post([this, url = std::move(url)] {
        if (open_) load_own(local_origin_address(url), true);
    });
    return {};
}

void WebWindow::load_own(const std::string& address, bool replace) {
    own_load_ = address;
    if (!replace) {
        webkit_web_view_load_uri(view_, address.c_str());
        return;
    }
    // The web view's API has no load in place of the current entry; the page's location has. In a script world
    // of the shell's own, so that nothing the page changed in its own world is involved.
    const std::string script = "location.replace(" + lib::js::string_literal(address) + ")";
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), "pelorant-shell",
                                        nullptr, nullptr, nullptr, nullptr);
}

lib::Status WebWindow::end_web_process() {
    if (!open_) return lib::fail("the window `" + parts_.options.label + "` is closed");
    post([this] {
        if (open_) webkit_web_view_terminate_web_process(view_);
    });
    return {};
}

lib::Status WebWindow::eval(std::string script) {
    if (!open_) return lib::fail("the window `" + parts_.options.label + "` is closed");
    post([this, script = std::move(script)] {
        if (!open_) return;
        webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    });
    return {};
}

lib::Result<bool> WebWindow::is_fullscreen() const {
    return on_loop([this]() -> lib::Result<bool> {
        if (!open_) return lib::fail("the window `" + parts_.options.label + "` is closed");
        return fullscreen_;
    });
}

lib::Status WebWindow::set_fullscreen(bool on) {
    return when_open([this, on] {
        // The window manager confirms later through window-state-event; until then the request counts.
        fullscreen_ = on;
        // Also over a page's element full screen: what the window keeps once it ends.
        keep_fullscreen_ = on;
        if (on) {
            gtk_window_fullscreen(GTK_WINDOW(window_));
        } else {
            gtk_window_unfullscreen(GTK_WINDOW(window_));
        }
    });
}

lib::Status WebWindow::unminimize() {
    return when_open([this] {
        gtk_window_deiconify(GTK_WINDOW(window_));
        // A window kept on every desktop comes back by itself; moving it would keep it on this one only.
        if (!on_all_desktops_) move_to_current_desktop(window_);
    });
}

lib::Status WebWindow::set_on_all_desktops(bool on) {
    return when_open([this, on] {
        on_all_desktops_ = on;
        // Only a change is asked for: a window sent to one desktop is no longer sticky and is stuck again, and
        // the window manager is not asked at every call.
        GdkWindow* native = gtk_widget_get_window(window_);
        const bool sticky = native && (gdk_window_get_state(native) & GDK_WINDOW_STATE_STICKY) != 0;
        if (on && !sticky) gtk_window_stick(GTK_WINDOW(window_));
        if (!on && sticky) gtk_window_unstick(GTK_WINDOW(window_));
    });
}

lib::Status WebWindow::set_focus() {
    return when_open([this] {
        // Window managers that prevent focus stealing want a real timestamp, not "now".
        gtk_window_present_with_time(GTK_WINDOW(window_), user_time(window_));
    });
}

lib::Status WebWindow::focus_webview() {
    return when_open([this] { gtk_widget_grab_focus(GTK_WIDGET(view_)); });
}

lib::Status WebWindow::set_exit_bar(std::optional<ExitBar> bar) {
    if (!open_) return lib::fail("the window `" + parts_.options.label + "` is closed");
    post([this, bar = std::move(bar)]() mutable {
        if (!open_) return;
        exit_bar_.reset();
        if (bar) exit_bar_ = std::make_unique<NativeExitBar>(GTK_OVERLAY(overlay_), GTK_WIDGET(view_), std::move(*bar));
    });
    return {};
}

lib::Status WebWindow::show_exit_bar_hint() {
    if (!open_) return lib::fail("the window `" + parts_.options.label + "` is closed");
    post([this] {
        if (open_ && exit_bar_) exit_bar_->show_hint();
    });
    return {};
}

lib::Status WebWindow::ask_password(PasswordPrompt prompt) {
    if (!open_) return lib::fail("the window `" + parts_.options.label + "` is closed");
    show_prompt_on_loop(on_loop_thread, post, std::move(prompt), [this](PasswordPrompt& shown) {
        if (!open_ || !prompt_) return false;
        prompt_->open(std::move(shown));
        return true;
    });
    return {};
}

lib::Status WebWindow::on_window_event(std::function<void(WindowEvent&)> hook) {
    hooks_.add(std::move(hook));
    return {};
}

void WebWindow::emit(WindowEvent& event) { hooks_.emit(event); }

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    CloseRequest request;
    if (!self->parts_.options.closable) request.prevent();
    WindowEvent event{WindowEvent::Kind::CloseRequested, &request};
    self->emit(event);
    return request.prevented();
}

void WebWindow::on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    self->open_ = false;
    // Its widgets go with the window; an open prompt ends with it.
    if (self->prompt_) self->prompt_->window_ended();
    self->prompt_.reset();
    self->exit_bar_.reset();
    WindowEvent event{WindowEvent::Kind::Destroyed, nullptr};
    self->emit(event);
    self->window_ = nullptr;
    self->view_ = nullptr;
    self->app_.window_closed(self->parts_.options.label);
}

gboolean WebWindow::on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    if (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) {
        self->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    }
    constexpr auto hidden = static_cast<GdkWindowState>(GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN);
    if (self->open_ && (event->changed_mask & hidden) && (event->new_window_state & hidden)) {
        WindowEvent minimized{WindowEvent::Kind::Minimized, nullptr};
        self->emit(minimized);
    }
    return FALSE;
}

gboolean WebWindow::on_unmap(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    if (self->open_) {
        WindowEvent hidden{WindowEvent::Kind::Minimized, nullptr};
        self->emit(hidden);
    }
    return FALSE;
}

// Covered whole by other windows, the window is as hidden as a minimised one.
gboolean WebWindow::on_visibility(GtkWidget*, GdkEventVisibility* event, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    if (self->open_ && event->state == GDK_VISIBILITY_FULLY_OBSCURED) {
        WindowEvent hidden{WindowEvent::Kind::Minimized, nullptr};
        self->emit(hidden);
    }
    return FALSE;
}

gboolean WebWindow::on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    // While the prompt is open every key belongs to it.
    if (self->prompt_ && self->prompt_->is_open()) return self->prompt_->on_key(*event);
    if (!self->parts_.key) return FALSE;
    return self->parts_.key(*self, key_press(*event)) ? TRUE : FALSE;
}

gboolean WebWindow::on_print(WebKitWebView*, WebKitPrintOperation*, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    // Handled here means that the web view shows no print dialog.
    return self->parts_.allows(PageRequest::Print) ? FALSE : TRUE;
}

gboolean WebWindow::on_enter_element_fullscreen(WebKitWebView*, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    self->keep_fullscreen_ = self->fullscreen_;
    // Not handled: the web view makes the window full screen when it is not.
    return FALSE;
}

gboolean WebWindow::on_leave_element_fullscreen(WebKitWebView*, gpointer data) {
    // Handled means that the web view leaves the window full screen.
    return static_cast<WebWindow*>(data)->keep_fullscreen_ ? TRUE : FALSE;
}

gboolean WebWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
    WindowEvent event{WindowEvent::Kind::Focused, nullptr};
    static_cast<WebWindow*>(data)->emit(event);
    return FALSE;
}

gboolean WebWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
    WindowEvent event{WindowEvent::Kind::Unfocused, nullptr};
    static_cast<WebWindow*>(data)->emit(event);
    return FALSE;
}

void WebWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    self->track_error_page(event, view);
    if (!self->parts_.page_load) return;
    if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED) return;
    const char* uri = webkit_web_view_get_uri(view);
    PageLoad load{event == WEBKIT_LOAD_STARTED ? PageLoad::Kind::Started : PageLoad::Kind::Finished, uri ? uri : ""};
    self->parts_.page_load(*self, load);
}

void WebWindow::on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    std::lock_guard lock(self->uri_mutex_);
    self->uri_ = uri ? uri : "";
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    bool allowed = true;
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        allowed = self->decide_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    } else {
        allowed = self->decide_navigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision),
                                          type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION);
    }
    if (allowed) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

bool WebWindow::decide_navigation(WebKitNavigationPolicyDecision* decision, bool new_window) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    Navigation navigation{uri ? uri : "", false};
    navigation.by_app = !new_window && own_load_ && *own_load_ == navigation.url;
    const bool allowed = !parts_.navigation || parts_.navigation(navigation);
    // The client has one window: a request for a new one is always refused.
    return allowed && !new_window;
}

// Here the web view tells the main frame's documents from those of frames, which its navigation decisions do not.
bool WebWindow::decide_response(WebKitResponsePolicyDecision* decision) {
    const bool main_document = webkit_response_policy_decision_is_main_frame_main_resource(decision);
    if (main_document) own_load_.reset();
    // One the view would save ends here, before any download begins, as a refused navigation does: the page stays.
    if (saves_response(decision) && !parts_.allows(PageRequest::Download)) return false;
    if (main_document) return true;
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
    return !parts_.navigation || parts_.navigation(Navigation{uri ? uri : "", false, true});
}

gboolean WebWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    // The web view's own handler runs after this one and shows its error page for every failure but these.
    const bool no_error_page =
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
        g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
    if (!no_error_page) {
        self->error_page_load_ = ErrorPageLoad::Expected;
        self->failed_uri_ = uri ? uri : "";
    }
    return FALSE;
}

// The error page is a load of its own under the failed address: started and committed after the failure.
// Any other start in between means another page replaced it before it was shown.
void WebWindow::track_error_page(WebKitLoadEvent event, WebKitWebView* view) {
    if (event == WEBKIT_LOAD_STARTED) {
        error_page_load_ = error_page_load_ == ErrorPageLoad::Expected ? ErrorPageLoad::Started : ErrorPageLoad::None;
    } else if (event == WEBKIT_LOAD_COMMITTED) {
        const char* uri = webkit_web_view_get_uri(view);
        error_page_ = error_page_load_ == ErrorPageLoad::Started && failed_uri_ == (uri ? uri : "");
        error_page_load_ = ErrorPageLoad::None;
    }
}

void WebWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    // Whatever was shown went with the process.
    self->error_page_ = false;
    self->error_page_load_ = ErrorPageLoad::None;
    WindowEvent event{WindowEvent::Kind::WebProcessEnded, nullptr};
    self->emit(event);
}

void WebWindow::on_responsive_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
    const bool responsive = webkit_web_view_get_is_web_process_responsive(view);
    WindowEvent event{responsive ? WindowEvent::Kind::WebProcessResponsive : WindowEvent::Kind::WebProcessUnresponsive,
                      nullptr};
    static_cast<WebWindow*>(data)->emit(event);
}

GtkWidget* WebWindow::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean WebWindow::on_page_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    const RunConfig& config = self->app_.config();
    if (!jsc_value_is_object(message) || !config.on_page_call) return FALSE;
    if (!within_call_limit(message)) {
        PendingReply(jsc_value_get_context(message), reply).answer(false, Reply::serialize(Json(page_call_too_large)));
        return TRUE;
    }
    PageCall call;
    call.command = property_text(message, "cmd");
    // As the API sent it: JSON text, parsed only by a command that reads arguments.
    call.args = property_text(message, "args");
    call.raw_payload = property_true(message, "raw");
    // The key as the page sent it: the access check drops a call with a wrong one, and says so.
    call.invoke_key = property_text(message, "key");
    // The document that called: the API reads its own frame's address, which a page cannot rewrite.
    call.page_url = property_text(message, "url");
    if (call.page_url.empty() && self->view_) {
        const char* uri = webkit_web_view_get_uri(self->view_);
        call.page_url = uri ? uri : "";
    }
    call.window_label = self->parts_.options.label;
    call.webview_label = self->parts_.options.label;
    auto pending = std::make_shared<PendingReply>(jsc_value_get_context(message), reply);
    call.reply = Reply([pending](bool ok, std::string json) {
        // A command answered at once replies here on the loop: the page need not wait for the loop's next turn.
        if (on_loop_thread()) {
            pending->answer(ok, json);
            return;
        }
        post([pending, ok, json = std::move(json)] { pending->answer(ok, json); });
    });
    config.on_page_call(self->app_, std::move(call));
    return TRUE;
}

}  // namespace shell::gtk
