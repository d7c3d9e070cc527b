#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace shell {

struct PageLoad {
    enum class Kind { Started, Finished };
    Kind kind = Kind::Started;
    std::string url;
};

// A close request from the window manager or the user; a hook may hold it back.
class CloseRequest {
public:
    void prevent() { prevented_ = true; }
    bool prevented() const { return prevented_; }

private:
    bool prevented_ = false;
};

// WebProcessEnded: the web view's web process has ended, whatever the reason (a crash, the system's memory
// limit, `end_web_process`); the view shows nothing live until something is loaded.
// WebProcessUnresponsive and WebProcessResponsive: the web view's judgement of its web process changed.
struct WindowEvent {
    enum class Kind {
        CloseRequested,
        Destroyed,
        Focused,
        Unfocused,
        WebProcessEnded,
        WebProcessUnresponsive,
        WebProcessResponsive
    };
    Kind kind = Kind::CloseRequested;
    CloseRequest* close = nullptr;  // set for CloseRequested only
};

// A window with one web view. Every operation may be called from any thread: the shell carries it out on
// its event loop, and the operations that answer wait for the loop's answer.
class Window {
public:
    virtual ~Window() = default;
    virtual std::string label() const = 0;
    // The URL of the page the web view shows now. On the web view's own error page it is the address that failed.
    virtual lib::Result<std::string> url() const = 0;
    // True while the main frame shows the web view's own error page for a load that failed.
    virtual lib::Result<bool> shows_error_page() const = 0;
    // Evaluates a script in the page shown at the moment it runs; does not wait for it.
    virtual lib::Status eval(std::string script) = 0;
    // Loads a path of the local screen ("index.html?x=1") or a full address; does not wait for it. Works also
    // after the web process has ended: the web view starts a new one.
    virtual lib::Status load(std::string url) = 0;
    // Ends the web view's web process (then WebProcessEnded follows); does not wait for it.
    virtual lib::Status end_web_process() = 0;
    virtual lib::Result<bool> is_fullscreen() const = 0;
    virtual lib::Status set_fullscreen(bool on) = 0;
    virtual lib::Status unminimize() = 0;
    virtual lib::Status set_focus() = 0;
    virtual lib::Status focus_webview() = 0;
    // The hook runs on the event loop for every event of this window.
    virtual lib::Status on_window_event(std::function<void(WindowEvent&)> hook) = 0;
};

// The label of a window whose options name none: the application's main window, the client's only one.
inline constexpr std::string_view main_window_label = "main";

// What the shell's window builder makes of a window's settings: the native window's attributes and the
// web view's.
struct WindowOptions {
    std::string label = std::string(main_window_label);
    // A path of the local screen ("index.html") or a full address.
    std::string url = "index.html";
    std::string title;
    double width = 800;
    double height = 600;
    std::optional<double> x, y, min_width, min_height, max_width, max_height;
    bool center = false;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool fullscreen = false;
    bool maximized = false;
    bool focus = true;
    bool visible = true;
    bool decorations = true;
    bool transparent = false;
    bool pinned_above = false;
    bool pinned_below = false;
    bool hidden_from_taskbar = false;
    bool file_drop_events = true;
    bool form_autofill = true;
    bool zoom_shortcuts = false;
    bool incognito = false;
    bool scripts_off = false;
    std::optional<bool> devtools;
    std::optional<std::string> user_agent;
    std::optional<std::string> proxy_address;
    // The web view's data folder as a full path; absent: the per-user local folder.
    std::optional<std::filesystem::path> data_folder;
};

class WindowBuilder {
public:
    virtual ~WindowBuilder() = default;
    // Runs in every document of the main frame, before the document's own scripts.
    virtual void add_init_script(std::string script) = 0;
    virtual void on_page_load(std::function<void(Window&, const PageLoad&)> hook) = 0;
    // Asked for every navigation of the main frame and of its frames; false refuses it.
    virtual void on_navigation(std::function<bool(const std::string& url)> hook) = 0;
    // Creates the window and its web view and starts loading the start page.
    virtual lib::Result<std::shared_ptr<Window>> build() = 0;
};

}  // namespace shell
