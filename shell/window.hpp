#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
        WebProcessResponsive,
        // The window was minimised or hidden (by the user, the window manager or its show-desktop key, another
        // desktop, or other windows covering it whole).
        Minimized
    };
    Kind kind = Kind::CloseRequested;
    CloseRequest* close = nullptr;  // set for CloseRequested only
};

// A key pressed in a window, named by its place on the keyboard, so that it is the same key on every layout.
struct KeyPress {
    enum class Key { Other, Q, S, F4, F11 };
    Key key = Key::Other;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

// A password prompt that the shell lays over the web view as a native control, out of every page's reach:
// what is typed into it never reaches the page, and a page cannot move, hide, cover or fill it. Enter or the
// accept button submits, Escape or the cancel button closes it, and the keyboard focus stays in it while it is
// open. Only typed keys go into its field: no paste, no drop.
struct PasswordPrompt {
    // The action the password unlocks, shown above the label, so that the teacher sees what the box is for.
    std::string action;
    std::string label;
    std::string accept;
    std::string cancel;
    // How a submit ends, from any thread: nothing closes the prompt; a text is shown in it, its field emptied
    // and focused again, and the prompt stays open. Ignored once the prompt has closed.
    using Settle = std::function<void(std::optional<std::string> failure)>;
    // Runs on the event loop at every submit with the text as typed; the prompt stays open until settled.
    std::function<void(std::string typed, Settle settle)> submit;
    // Runs on the event loop, once, when the prompt ends without a submit that passed: its cancel button, Escape,
    // the window's end; at once (from `ask_password`) when another prompt was open and this one never showed.
    std::function<void()> closed;
};

// The client's exit bar, laid by the shell along the window's top edge above the web view, out of every page's
// reach: no page event sees or stops its clicks. Its hot zone, the top 6 pixels, takes the pointer: entering or
// moving over it slides the panel down (0.18 s); the pointer leaving the panel hides it again 700 ms later
// unless it comes back meanwhile; keyboard focus in the panel shows it too.
struct ExitBar {
    struct Button {
        std::string text;
        std::string background;       // "#rrggbb"
        std::function<void()> press;  // on the event loop
    };
    // Shown in the panel, before the buttons, only from `show_exit_bar_hint` to the next hide that completes.
    std::string hint;
    std::vector<Button> buttons;
};

// What a page may ask the web view for that leaves the page: each is refused when the window builder's hook says
// so. A file drop is files dragged onto the web view from outside.
enum class PageRequest { Print, FileChooser, FileDrop, Download, Authentication };

// A navigation that the web view is about to start.
struct Navigation {
    std::string url;
    // True for the shell's own loads, the start page and `Window::load`/`Window::replace`, never for one that a
    // page starts.
    bool by_app = false;
    // True when a frame's document is asked for. A web view that tells frames apart only once the document
    // answers asks again then, with this set.
    bool in_frame = false;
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
    // As `load`, in place of the page shown now in the web view's history.
    virtual lib::Status replace(std::string url) = 0;
    // Ends the web view's web process (then WebProcessEnded follows); does not wait for it.
    virtual lib::Status end_web_process() = 0;
    virtual lib::Result<bool> is_fullscreen() const = 0;
    virtual lib::Status set_fullscreen(bool on) = 0;
    virtual lib::Status unminimize() = 0;
    virtual lib::Status set_focus() = 0;
    virtual lib::Status focus_webview() = 0;
    // Opens the password prompt over the web view; does nothing while one is open (that one keeps its submit).
    virtual lib::Status ask_password(PasswordPrompt prompt) = 0;
    // Lays the exit bar over the web view, in place of one already there, or takes it away (nullopt).
    virtual lib::Status set_exit_bar(std::optional<ExitBar> bar) = 0;
    // The bar's first display: the panel shows at once with its hint, then hides 4.5 s later as when the pointer
    // leaves it. Does nothing without a bar.
    virtual lib::Status show_exit_bar_hint() = 0;
    // Keeps the window on every desktop of the window manager (sticky) or only on its own.
    virtual lib::Status set_on_all_desktops(bool on) = 0;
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
    virtual void on_navigation(std::function<bool(const Navigation&)> hook) = 0;
    // Asked, on the event loop, for every key pressed in the window before the web view sees it, except while a
    // password prompt is open; true takes the key, which then reaches nothing else.
    virtual void on_key(std::function<bool(Window&, const KeyPress&)> hook) = 0;
    // Asked, on the event loop, when a page asks for one of these; false refuses it: no dialog opens and no file
    // is written or read.
    virtual void on_page_request(std::function<bool(PageRequest)> hook) = 0;
    // Creates the window and its web view and starts loading the start page.
    virtual lib::Result<std::shared_ptr<Window>> build() = 0;
};

}  // namespace shell
