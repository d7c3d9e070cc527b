#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

namespace shell::webview2 {

// The drawing shared by the client's native overlays (the password prompt, the exit bar).

// The kiosk's palette.
inline constexpr COLORREF overlay_ink = RGB(0x2a, 0x1b, 0x16);
inline constexpr COLORREF overlay_ochre = RGB(0xc8, 0x88, 0x30);
inline constexpr COLORREF overlay_text = RGB(255, 255, 255);
inline constexpr COLORREF overlay_quiet_button = RGB(0x5a, 0x4a, 0x42);

// A window class of the overlays' own: the arrow cursor, no background of the system's.
void register_overlay_class(const wchar_t* name, WNDPROC procedure);

// The object a window was made for (the last parameter of CreateWindowEx), kept with the window from WM_NCCREATE on;
// null before.
template <class Owner>
Owner* window_owner(HWND window, UINT message, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    return reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The overlays' font at `size` logical pixels and `dpi`: "Atkinson Hyperlegible" where it is installed, else the
// system's interface font. The caller deletes it.
HFONT overlay_font(double size, int weight, UINT dpi);

// A rounded rectangle filled with `fill`, its edge `border_width` pixels of `border` inside it (none at 0).
void fill_round(HDC dc, const RECT& rect, int radius, COLORREF fill, COLORREF border, int border_width);

// An owner-drawn button: rounded in `colour` on `back`, its text centred in `font`, a focus ring `ring_inset` pixels
// inside while it has the focus.
void draw_overlay_button(const DRAWITEMSTRUCT& item, HFONT font, COLORREF colour, COLORREF back, int radius,
                         int ring_inset);

// "#rrggbb", or nothing for any other text.
std::optional<COLORREF> colour_from_hex(std::string_view text);

}  // namespace shell::webview2
