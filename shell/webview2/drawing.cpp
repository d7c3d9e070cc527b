/*
 * Win32 GDI helpers for the overlay windows: registering their class, choosing a DPI-scaled font,
 * drawing rounded fills and owner-drawn buttons, and reading "#rrggbb" colours.
 * draw_overlay_button draws through fill_round, and overlay_font checks font_installed. Every
 * brush and pen made here is deleted before returning. The font that overlay_font returns stays
 * with the caller.
 */
#include "shell/webview2/drawing.hpp"

namespace shell::webview2 {

namespace {

bool font_installed(const wchar_t* face) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
    HDC screen = GetDC(nullptr);
    bool found = false;
    EnumFontFamiliesExW(
        screen, &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
            *reinterpret_cast<bool*>(found) = true;
            // Returning 0 stops the enumeration at the first match.
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Any other character gives -1, which callers take as invalid.
    return -1;
}

}  // namespace

void register_overlay_class(const wchar_t* name, WNDPROC procedure) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    window_class.lpszClassName = name;
    // No background brush is set, so the window procedure paints the whole window itself.
    RegisterClassExW(&window_class);
}

HFONT overlay_font(double size, int weight, UINT dpi) {
    LOGFONTW font{};
    if (font_installed(L"Atkinson Hyperlegible")) {
        lstrcpynW(font.lfFaceName, L"Atkinson Hyperlegible", LF_FACESIZE);
    } else {
        // The font of the system's message boxes is its interface font.
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) &&
            metrics.lfMessageFont.lfFaceName[0] != L'\0') {
            lstrcpynW(font.lfFaceName, metrics.lfMessageFont.lfFaceName, LF_FACESIZE);
        } else {
            lstrcpynW(font.lfFaceName, L"Segoe UI", LF_FACESIZE);
        }
    }
    // MulDiv rounds size*100*dpi/9600, which is size scaled by dpi/96. For example, size 10.5 at
    // 120 dpi gives 1050*120/9600 = 13.125, so -13, where the negative value asks for that
    // character height. A dpi of 0 counts as 96.
    font.lfHeight = -MulDiv(static_cast<int>(size * 100), static_cast<int>(dpi == 0 ? 96 : dpi), 9600);
    font.lfWeight = weight;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
    return CreateFontIndirectW(&font);
}

void fill_round(HDC dc, const RECT& rect, int radius, COLORREF fill, COLORREF border, int border_width) {
    HBRUSH brush = CreateSolidBrush(fill);
    // PS_INSIDEFRAME keeps the border inside rect, and a width of 0 draws no outline.
    HPEN pen = border_width > 0 ? CreatePen(PS_INSIDEFRAME, border_width, border) : CreatePen(PS_NULL, 0, 0);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    // Corner ellipses twice the radius across give corners of that radius.
    RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, radius * 2, radius * 2);
    // The old objects go back in first, since a pen or brush must not be deleted while still
    // selected.
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(pen);
    DeleteObject(brush);
}

void draw_overlay_button(const DRAWITEMSTRUCT& item, HFONT font, COLORREF colour, COLORREF back, int radius,
                         int ring_inset) {
    HDC dc = item.hDC;
    HBRUSH background = CreateSolidBrush(back);
    // The whole item is filled with back first, so the corners outside the rounded shape show it.
    FillRect(dc, &item.rcItem, background);
    DeleteObject(background);
    fill_round(dc, item.rcItem, radius, colour, colour, 0);
    wchar_t text[256];
    // At most 255 characters are read, and length excludes the terminator.
    const int length = GetWindowTextW(item.hwndItem, text, 256);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, overlay_text);
    RECT rect = item.rcItem;
    DrawTextW(dc, text, length, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    if (item.itemState & ODS_FOCUS) {
        RECT ring = item.rcItem;
        // The ring shrinks by ring_inset on each side: 0..100 with an inset of 3 becomes 3..97.
        InflateRect(&ring, -ring_inset, -ring_inset);
        DrawFocusRect(dc, &ring);
    }
}

std::optional<COLORREF> colour_from_hex(std::string_view text) {
    // Only the exact form "#rrggbb" is read; "#abc" or a missing "#" gives nothing.
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        const int high = hex_digit(text[1 + 2 * i]);
        const int low = hex_digit(text[2 + 2 * i]);
        if (high < 0 || low < 0) return std::nullopt;
        // Either case works: "#1a2B3c" gives 26, 43 and 60.
        parts[i] = high * 16 + low;
    }
    return RGB(parts[0], parts[1], parts[2]);
}

}  // namespace shell::webview2
