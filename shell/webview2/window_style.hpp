#pragma once

#include <windows.h>

#include "shell/window.hpp"

namespace shell::webview2 {

// The window's styles outside full screen, from its options.
DWORD framed_style(const WindowOptions& options);
DWORD framed_ex_style(const WindowOptions& options);
// Full screen is a borderless window over the whole monitor: the framed style without frame or caption.
DWORD fullscreen_style(DWORD framed);

// Logical pixels at the window's DPI, rounded to whole pixels.
int scaled(double logical, UINT dpi);

struct Placement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
// The place of a window that covers `monitor` (its whole area, the taskbar's included).
Placement covering(const RECT& monitor);

}  // namespace shell::webview2
