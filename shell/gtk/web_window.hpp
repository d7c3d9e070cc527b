#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/exit_bar.hpp"
#include "shell/gtk/password_prompt.hpp"
#include "shell/window.hpp"
#include "shell/window_event_hooks.hpp"
#include "shell/window_parts.hpp"

namespace shell::gtk {

class GtkApp;

// One GTK window holding one web view. The widgets are touched on the loop only; the public operations post
// there.
class WebWindow : public Window {
public:
    WebWindow(GtkApp& app, WindowParts parts);
    ~WebWindow() override;

    std::string label() const override { return parts_.options.label; }
    lib::Result<std::string> url() const override;
    lib::Result<bool> shows_error_page() const override;
    lib::Status eval(std::string script) override;
    lib::Status load(std::string url) override;
    lib::Status replace(std::string url) override;
    lib::Status end_web_process() override;
    lib::Result<bool> is_fullscreen() const override;
    lib::Status set_fullscreen(bool on) override;
    lib::Status unminimize() override;
    lib::Status set_focus() override;
    lib::Status focus_webview() override;
    lib::Status ask_password(PasswordPrompt prompt) override;
    lib::Status set_exit_bar(std::optional<ExitBar> bar) override;
    lib::Status show_exit_bar_hint() override;
    lib::Status set_on_all_desktops(bool on) override;
    lib::Status on_window_event(std::function<void(WindowEvent&)> hook) override;

    // On the loop (asserted): creates the widgets and starts loading the start page.
    lib::Status create(WebKitWebContext* context);
    // On the loop (asserted): destroys the widgets without counting as the user's close.
    void destroy();

private:
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static gboolean on_unmap(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_visibility(GtkWidget*, GdkEventVisibility* event, gpointer self);
    static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean on_print(WebKitWebView*, WebKitPrintOperation*, gpointer self);
    static gboolean on_enter_element_fullscreen(WebKitWebView*, gpointer self);
    static gboolean on_leave_element_fullscreen(WebKitWebView*, gpointer self);
    static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_uri_changed(WebKitWebView*, GParamSpec*, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self);
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent event, gchar* uri, GError* error, gpointer self);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
    static void on_responsive_changed(WebKitWebView* view, GParamSpec*, gpointer self);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
    static gboolean on_page_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer self);

    // The steps of create(), in their order.
    void create_window();
    void create_view(WebKitWebContext* context);
    // A new reference: the page scripts and the page-call channel.
    WebKitUserContentManager* new_content_manager();
    void connect_signals();
    // Starts loading the start page and shows the window, or only realises it when it starts hidden.
    void show();

    void emit(WindowEvent& event);
    void track_error_page(WebKitLoadEvent event, WebKitWebView* view);
    // On the loop: the next load is the shell's own.
    void load_own(const std::string& address, bool replace);
    bool decide_navigation(WebKitNavigationPolicyDecision* decision, bool new_window);
    bool decide_response(WebKitResponsePolicyDecision* decision);
    lib::Status when_open(const std::function<void()>& work) const;

    GtkApp& app_;
    WindowParts parts_;
    GtkWidget* window_ = nullptr;
    GtkWidget* overlay_ = nullptr;
    WebKitWebView* view_ = nullptr;
    std::unique_ptr<NativePasswordPrompt> prompt_;
    std::unique_ptr<NativeExitBar> exit_bar_;
    // The address of the shell's own load that the web view is about to start, until the main frame's next
    // document answers: a page's navigation to the same address only ever shows what the shell was loading.
    std::optional<std::string> own_load_;
    std::atomic<bool> open_{false};
    // The web view's URI as the loop last saw it, for callers on other threads.
    mutable std::mutex uri_mutex_;
    std::string uri_;
    bool fullscreen_ = false;
    // Whether the window stays full screen when a page's element full screen ends: the window's full screen is
    // the client's, whatever the page does.
    bool keep_fullscreen_ = false;
    // Whether the client wants the window on every desktop.
    bool on_all_desktops_ = false;
    // Whether the main frame shows the web view's error page, and how far the load of that page has come.
    enum class ErrorPageLoad { None, Expected, Started };
    bool error_page_ = false;
    ErrorPageLoad error_page_load_ = ErrorPageLoad::None;
    std::string failed_uri_;
    WindowEventHooks hooks_;
};

}  // namespace shell::gtk
