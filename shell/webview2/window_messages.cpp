#include <shobjidl.h>

#include "shell/webview2/web_window.hpp"
#include "shell/webview2/window_style.hpp"

namespace shell::webview2 {

namespace {

// Sent by the taskbar for its window menu (Shift+right-click on the window's button); not in the SDK's headers.
constexpr UINT popup_system_menu = 0x0313;

// The desktop manager's class and interface, as the system registers them.
constexpr CLSID virtual_desktop_manager = {
    0xaa509086, 0x5ca9, 0x4c25, {0x8f, 0x95, 0x58, 0x9d, 0x3c, 0x07, 0xb4, 0x8a}};
constexpr IID virtual_desktop_manager_iid = {
    0xa5cd92ff, 0x29be, 0x454c, {0x8d, 0x04, 0xd8, 0x28, 0x79, 0xfb, 0x3f, 0x1b}};

Com<IVirtualDesktopManager> desktop_manager() {
    Com<IVirtualDesktopManager> desktops;
    // Without the desktop manager (older Windows, no shell) there is one desktop.
    CoCreateInstance(virtual_desktop_manager, nullptr, CLSCTX_ALL, virtual_desktop_manager_iid,
                     reinterpret_cast<void**>(desktops.put()));
    return desktops;
}

// How often a pinned window checks that it is on the virtual desktop in view.
constexpr UINT desktop_check_ms = 1000;

bool moves_or_sizes(WPARAM command) {
    switch (command & 0xFFF0) {
        case SC_MOVE:
        case SC_SIZE:
        case SC_MAXIMIZE:
        case SC_RESTORE:
            return true;
        default:
            return false;
    }
}

bool opens_window_menu(WPARAM command) {
    const WPARAM kind = command & 0xFFF0;
    return kind == SC_KEYMENU || kind == SC_MOUSEMENU;
}

}  // namespace

bool WebWindow::hold_window(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_SYSCOMMAND:
            // Full screen is the client's: no Move, Size, Maximize or Restore from the window menu or a program.
            // A minimised window is restored the ordinary way (its taskbar button sends SC_RESTORE).
            if (fullscreen_ && !IsIconic(window_) && moves_or_sizes(wparam)) return true;
            // Locked, the window has no menu of its own (Alt+Space, Alt alone, a click on its icon).
            return pinned_ && opens_window_menu(wparam);
        case popup_system_menu:
            return pinned_;
        case WM_WINDOWPOSCHANGING: {
            auto* place = reinterpret_cast<WINDOWPOS*>(lparam);
            // Minimising has a place of its own; the restore comes back here.
            if (!fullscreen_ || IsIconic(window_) || place->x <= -32000) return false;
            MONITORINFO monitor{};
            monitor.cbSize = sizeof monitor;
            if (!GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor)) return false;
            // Whoever asks (a key of the window manager, another program's SetWindowPos), the rectangle holds.
            const Placement held = covering(monitor.rcMonitor);
            if (!(place->flags & SWP_NOMOVE)) {
                place->x = held.x;
                place->y = held.y;
            }
            if (!(place->flags & SWP_NOSIZE)) {
                place->cx = held.width;
                place->cy = held.height;
            }
            // The message goes on to DefWindowProc with the rectangle held.
            return false;
        }
        case WM_TIMER:
            if (wparam != desktop_timer) return false;
            if (pinned_ && IsWindowVisible(window_) && !IsIconic(window_) && !on_current_desktop()) {
                // Counts as hidden, as on another desktop it is: the client's guard brings it back.
                emit_minimized_later();
            }
            return true;
        default:
            return false;
    }
}

void WebWindow::pin(bool on) {
    if (on == pinned_) return;
    pinned_ = on;
    // The lock changed under a page: the page requests' hook decides for the document shown now too (navigations
    // and new web views ask it themselves).
    refuse_page_dialogs(!parts_.allows(PageRequest::FileChooser));
    if (on) {
        SetTimer(window_, desktop_timer, desktop_check_ms, nullptr);
    } else {
        KillTimer(window_, desktop_timer);
    }
}

bool WebWindow::on_current_desktop() const {
    const auto desktops = desktop_manager();
    if (!desktops) return true;
    BOOL current = TRUE;
    if (FAILED(desktops->IsWindowOnCurrentVirtualDesktop(window_, &current))) return true;
    return current != FALSE;
}

void WebWindow::move_to_current_desktop() {
    if (on_current_desktop()) return;
    const auto desktops = desktop_manager();
    if (!desktops) return;
    // The manager names no current desktop, but a window shown now is on it: a tiny one of ours, never seen,
    // tells which, and a program may move its own windows there.
    HWND probe = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"STATIC", L"", WS_POPUP, -32000, -32000, 1, 1,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (probe == nullptr) return;
    ShowWindow(probe, SW_SHOWNOACTIVATE);
    GUID desktop{};
    if (SUCCEEDED(desktops->GetWindowDesktopId(probe, &desktop)) && desktop != GUID{}) {
        desktops->MoveWindowToDesktop(window_, desktop);
    }
    DestroyWindow(probe);
}

}  // namespace shell::webview2
