#include "shell/webview2/window_style.hpp"

#include <cmath>

namespace shell::webview2 {

DWORD framed_style(const WindowOptions& o) {
    // Clipped children, so that the web view and the password prompt above it do not draw over each other.
    DWORD style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_SYSMENU;
    if (o.decorations) {
        style |= WS_CAPTION;
        if (o.resizable) style |= WS_THICKFRAME;
        if (o.maximizable && o.resizable) style |= WS_MAXIMIZEBOX;
    } else {
        style |= WS_POPUP;
        if (o.resizable) style |= WS_THICKFRAME;
    }
    if (o.minimizable) style |= WS_MINIMIZEBOX;
    return style;
}

DWORD framed_ex_style(const WindowOptions& o) {
    DWORD style = 0;
    if (o.pinned_above) style |= WS_EX_TOPMOST;
    // A tool window has no taskbar button.
    if (o.hidden_from_taskbar) style |= WS_EX_TOOLWINDOW;
    return style;
}

DWORD fullscreen_style(DWORD framed) {
    return (framed & ~static_cast<DWORD>(WS_CAPTION | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MAXIMIZE)) | WS_POPUP;
}

int scaled(double logical, UINT dpi) {
    return static_cast<int>(std::lround(logical * static_cast<double>(dpi == 0 ? 96 : dpi) / 96.0));
}

Placement covering(const RECT& monitor) {
    return {monitor.left, monitor.top, monitor.right - monitor.left, monitor.bottom - monitor.top};
}

}  // namespace shell::webview2
