#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/page_call.hpp"
#include "shell/webview2/com.hpp"
#include "shell/webview2/exit_bar.hpp"
#include "shell/webview2/loop.hpp"
#include "shell/webview2/password_prompt.hpp"
#include "shell/window.hpp"
#include "shell/window_event_hooks.hpp"
#include "shell/window_parts.hpp"

namespace shell::webview2 {

class WebView2App;

// One top-level window holding one WebView2 controller. The window and the web view are touched on the loop
// only; the public operations post there.
class WebWindow : public Window {
public:
    WebWindow(WebView2App& app, WindowParts parts);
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

    // On the loop (asserted): creates the window and its web view, waits until the web view is ready and
    // starts loading the start page.
    lib::Status create(std::optional<std::filesystem::path> data_folder);
    // On the loop (asserted): destroys the window without counting as the user's close.
    void destroy();
    HWND handle() const { return window_; }
    // On the loop: a key message for this window or one of its children; true when it was taken.
    bool filter_key(MSG& message);

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
    // The messages that would move, size or offer the menu of a full-screen or locked window, and the pinned
    // window's desktop check (window_messages.cpp); true when the message was taken.
    bool hold_window(UINT message, WPARAM wparam, LPARAM lparam);
    // Pinned while the lock is on: the window follows the virtual desktop in view and has no window menu.
    void pin(bool on);
    bool on_current_desktop() const;
    void move_to_current_desktop();

    void create_window();
    void show();
    // Creates the environment, the controller and the web view, with the settings, scripts and handlers;
    // `done` runs once, when the web view is ready to load or its creation failed.
    void start_web_view(std::function<void(lib::Status)> done);
    void on_controller(ICoreWebView2Controller* controller, const std::function<void(lib::Status)>& done);
    void apply_settings();
    void add_handlers();
    // The page's requests that the window builder's hook may refuse (web_view_events.cpp).
    void add_page_request_handlers();
    template <class Interface, class Sender, class Add, class React>
    void listen(Sender* sender, Add add, const IID& iid, React react);
    // With the lock on, the pages of every frame open no print dialog, file picker or file chooser from the next
    // document on (web_view_events.cpp).
    void refuse_page_dialogs(bool on);
    void add_scripts(std::function<void(lib::Status)> done);
    void view_ready();
    // Runs work once the web view is ready (at once when it is).
    void when_view(std::function<void()> work);
    void recreate_web_view();

    // Runs the window's own work on the loop, at once, or, asked from inside the web view's key handler, once that
    // has returned.
    template <class F>
    lib::Status window_work(F work);

    void emit(WindowEvent& event) { hooks_.emit(event); }
    void emit(WindowEvent::Kind kind) { hooks_.emit(kind); }
    // Posts the Minimized event, so that its hooks run once the minimise or hide has ended.
    void emit_minimized_later();
    bool ask_key(const KeyPress& press);
    void load_own(const std::string& address, bool replace);
    void enter_fullscreen();
    void leave_fullscreen();
    void resize_view();
    void apply_icon();
    void responsive_again();
    lib::Failure<std::string> closed_failure() const;

    HRESULT on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args, bool in_frame);
    HRESULT on_content_loading(ICoreWebView2ContentLoadingEventArgs* args);
    HRESULT on_source_changed();
    HRESULT on_navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args);
    HRESULT on_web_message(ICoreWebView2WebMessageReceivedEventArgs* args);
    // The reply to the page's call `id`, for the document that made it.
    Reply page_reply(Json id);
    HRESULT refuse_oversized_message(std::wstring_view text);
    HRESULT on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args);
    HRESULT on_process_failed(ICoreWebView2ProcessFailedEventArgs* args);
    HRESULT on_resource(ICoreWebView2WebResourceRequestedEventArgs* args);
    HRESULT on_accelerator_key(ICoreWebView2AcceleratorKeyPressedEventArgs* args);
    HRESULT on_element_fullscreen();
    HRESULT on_download_starting(ICoreWebView2DownloadStartingEventArgs* args);
    HRESULT on_authentication(ICoreWebView2BasicAuthenticationRequestedEventArgs* args);

    WebView2App& app_;
    WindowParts parts_;
    std::optional<std::filesystem::path> data_folder_;
    HWND window_ = nullptr;
    Com<ICoreWebView2Environment> environment_;
    Com<ICoreWebView2Controller> controller_;
    Com<ICoreWebView2> view_;
    // Counts the web views of this window: the callbacks of one that has gone do nothing.
    unsigned view_generation_ = 0;
    bool view_ready_ = false;
    std::vector<std::function<void()>> pending_;
    std::unique_ptr<NativePasswordPrompt> prompt_;
    std::unique_ptr<NativeExitBar> exit_bar_;
    // The address of the shell's own load that the web view is about to start, until the main frame's next
    // document answers: a page's navigation to the same address only ever shows what the shell was loading.
    std::optional<std::string> own_load_;
    // The navigations that the page-load hook was told of as started.
    std::set<UINT64> started_;
    // Counts the main frame's documents: a reply to a call of an earlier document is not posted.
    unsigned document_ = 0;
    std::atomic<bool> open_{false};
    bool closing_ = false;
    // The web view's address as the loop last saw it, for callers on other threads.
    mutable std::mutex source_mutex_;
    std::string source_;
    bool error_page_ = false;
    bool unresponsive_ = false;
    bool fullscreen_ = false;
    // Whether the window stays full screen when a page's element full screen ends: the window's full screen is
    // the client's, whatever the page does.
    bool keep_fullscreen_ = false;
    bool pinned_ = false;
    bool dialogs_refused_ = false;
    // The web view's id of the dialog refusal script, once it was added.
    std::wstring dialog_refusal_id_;
    // While AcceleratorKeyPressed asks the key hook.
    bool in_key_event_ = false;
    static constexpr UINT_PTR desktop_timer = 1;
    DWORD framed_style_ = 0;
    WINDOWPLACEMENT framed_placement_{};
    HICON icon_ = nullptr;
    // The wait before the next try to make the web view again; none while the last try succeeded.
    std::chrono::milliseconds recreate_wait_{};
    static constexpr std::chrono::milliseconds first_recreate_wait{1000};
    static constexpr std::chrono::milliseconds last_recreate_wait{30000};
    WindowEventHooks hooks_;
};

template <class F>
lib::Status WebWindow::window_work(F work) {
    if (on_loop_thread() && in_key_event_) {
        post([this, work = std::move(work)]() mutable {
            if (open_) (void)work();
        });
        return {};
    }
    return on_loop(std::move(work));
}

// Registers `react` for an event of the web view or its controller; it runs only while that web view is the
// window's own. The handler holds the window by a plain pointer: the application keeps every window until the
// process ends.
template <class Interface, class Sender, class Add, class React>
void WebWindow::listen(Sender* sender, Add add, const IID& iid, React react) {
    EventRegistrationToken token{};
    (sender->*add)(handler<Interface>(iid,
                                      [this, generation = view_generation_, react](auto*, auto* args) -> HRESULT {
                                          return generation == view_generation_ && open_ ? react(args) : S_OK;
                                      })
                       .get(),
                   &token);
}

}  // namespace shell::webview2
