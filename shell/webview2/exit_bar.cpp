/*
 * Keeps a pull-down exit panel as native child windows over the parent: a thin zone along the top
 * edge, and a panel holding a static hint and owner-drawn buttons. ExitBarMotion decides when the
 * panel shows, slides and hides. tick asks it for the position, moves the panel, and sets the
 * panel's one timer for the next frame or the next due time. set creates the windows on first use
 * and rebuilds the buttons. layout follows DPI and width, and measure wraps the items into centred
 * rows. The window procedures find the object through GWLP_USERDATA, and the buttons are
 * subclassed so pointer and focus changes reach the same motion.
 */
#include "shell/webview2/exit_bar.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "lib/os/wide_windows.hpp"
#include "shell/webview2/drawing.hpp"
#include "shell/webview2/loop.hpp"

namespace shell::webview2 {

namespace {

constexpr const wchar_t* zone_class = L"PelorantExitBarZone";
constexpr const wchar_t* panel_class = L"PelorantExitBar";
// The only timer on the panel; WM_TIMER with any other id is ignored.
constexpr UINT_PTR motion_timer = 1;
// About one frame of the screen while the panel slides.
constexpr UINT frame_ms = 15;

// White at 85 % over the panel.
constexpr COLORREF hint_colour = RGB(223, 221, 220);
// Sizes in logical pixels at the page's 16-pixel rem.
constexpr double zone_height = 6;
constexpr double font_size = 15;
constexpr double line_height = 18;
constexpr double padding_x = 12.8;
constexpr double padding_y = 8;
constexpr double border = 2;
constexpr double radius = 12;
constexpr double gap = 8;
constexpr double button_padding_x = 14.4;
constexpr double button_padding_y = 8;
constexpr double button_radius = 8;
// The panel is at most this share of the window's width; its items wrap onto more lines beyond it.
constexpr double widest = 0.96;
// Hidden, the panel lies this many of its heights above the top edge.
constexpr double hidden_offset = 1.2;

// The buffer holds the length plus a terminator, then shrinks to the count actually copied; a
// failed read leaves it empty.
std::wstring text_of(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The DC's previous font is put back, so the caller's DC is left as it was.
SIZE text_size(HDC dc, HFONT font, const std::wstring& text) {
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    return size;
}

ExitBarMotion::Time now() { return ExitBarMotion::Clock::now(); }

}  // namespace

NativeExitBar::NativeExitBar(HWND parent, std::function<void()> pressed)
    : parent_(parent), pressed_(std::move(pressed)), panel_brush_(CreateSolidBrush(overlay_ink)) {
    register_overlay_class(zone_class, zone_procedure);
    register_overlay_class(panel_class, panel_procedure);
}

// Windows go first, so no control is left holding the fonts or brush deleted after them.
NativeExitBar::~NativeExitBar() {
    destroy_windows();
    if (font_) DeleteObject(font_);
    if (hint_font_) DeleteObject(hint_font_);
    if (panel_brush_) DeleteObject(panel_brush_);
}

// Logical size times 100 keeps two decimals, then scales by dpi / 96: 12.8 at 144 dpi is
// MulDiv(1280, 144, 9600), 19.2, rounded to 19.
int NativeExitBar::px(double logical) const { return MulDiv(static_cast<int>(logical * 100), dpi_, 9600); }

void NativeExitBar::set(std::optional<ExitBar> bar) {
    assert_on_loop();
    // Taking the bar away also resets the motion, so a later bar starts from rest rather than
    // mid-slide.
    if (!bar) {
        destroy_windows();
        bar_.reset();
        motion_ = ExitBarMotion{};
        return;
    }
    bar_ = std::move(bar);
    if (!zone_) create_windows();
    // Window creation can fail; then the bar is kept but nothing is built or laid out.
    if (!zone_ || !panel_) return;
    // std::exchange empties buttons_ before the old buttons are destroyed, so each set rebuilds
    // them from bar_.
    for (HWND button : std::exchange(buttons_, {})) DestroyWindow(button);
    SetWindowTextW(hint_, lib::text::to_wide(bar_->hint).c_str());
    const HINSTANCE module = GetModuleHandleW(nullptr);
    for (std::size_t i = 0; i < bar_->buttons.size(); ++i) {
        HWND button = CreateWindowExW(0, L"BUTTON", lib::text::to_wide(bar_->buttons[i].text).c_str(),
                                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, 0, 0, 0, panel_,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(i + 1)), module, nullptr);
        if (!button) continue;
        // The pointer and the focus on a button are on the panel.
        SetWindowLongPtrW(button, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        const auto previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(button_procedure)));
        // Every button is of the BUTTON class, so the first one's replaced procedure stands for
        // all of them.
        if (!button_default_) button_default_ = previous;
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font_), 0);
        buttons_.push_back(button);
    }
    layout();
}

void NativeExitBar::show_hint() {
    assert_on_loop();
    if (!bar_ || !panel_) return;
    // The motion decides what showing the hint means; tick then draws the result and arms the
    // timer.
    motion_.show_hint(now());
    tick();
}

void NativeExitBar::create_windows() {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    // Nearly transparent, so that the page's top edge shows through while the zone takes the pointer. A system that
    // has no layered child windows gets the zone in the panel's colour.
    zone_ = CreateWindowExW(WS_EX_LAYERED, zone_class, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent_, nullptr,
                            module, this);
    // Alpha 1 of 255; if the layered attribute cannot be set, the zone is remade as an ordinary,
    // opaque child.
    if (zone_ && !SetLayeredWindowAttributes(zone_, 0, 1, LWA_ALPHA)) {
        DestroyWindow(zone_);
        zone_ = nullptr;
    }
    if (!zone_) {
        zone_ =
            CreateWindowExW(0, zone_class, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent_, nullptr, module, this);
    }
    // WS_EX_CONTROLPARENT lets dialog-style Tab navigation enter the panel's buttons; the panel
    // stays hidden until tick shows it.
    panel_ = CreateWindowExW(WS_EX_CONTROLPARENT, panel_class, L"", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0,
                             0, 0, parent_, nullptr, module, this);
    if (!zone_ || !panel_) {
        destroy_windows();
        return;
    }
    // The hint is the panel's child, so it goes when the panel is destroyed; its colours come from
    // the panel's WM_CTLCOLORSTATIC.
    hint_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_CENTERIMAGE, 0, 0, 0, 0,
                            panel_, nullptr, module, nullptr);
    // Forces the next layout to remake the fonts and send them to the new hint, even when the DPI
    // is unchanged.
    dpi_ = 0;
    ShowWindow(zone_, SW_SHOWNA);
}

void NativeExitBar::destroy_windows() {
    // The timer is killed while panel_ still names a live window.
    if (panel_) KillTimer(panel_, motion_timer);
    // Destroying the panel takes the hint and the buttons with it, so only the two top windows are
    // destroyed and buttons_ is just cleared.
    for (HWND window : {panel_, zone_}) {
        if (window && IsWindow(window)) DestroyWindow(window);
    }
    zone_ = panel_ = hint_ = nullptr;
    buttons_.clear();
    hint_laid_ = false;
    pointer_in_panel_ = false;
}

void NativeExitBar::make_fonts() {
    if (font_) DeleteObject(font_);
    if (hint_font_) DeleteObject(hint_font_);
    font_ = overlay_font(font_size, FW_BOLD, dpi_);
    hint_font_ = overlay_font(font_size, FW_NORMAL, dpi_);
    SendMessageW(hint_, WM_SETFONT, reinterpret_cast<WPARAM>(hint_font_), 0);
    // Controls keep only the handle they were sent, so each one is given the new font.
    for (HWND button : buttons_) SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font_), 0);
}

void NativeExitBar::layout() {
    if (!zone_ || !panel_) return;
    UINT dpi = GetDpiForWindow(parent_);
    // A failed DPI query counts as 96, the unscaled DPI.
    if (dpi == 0) dpi = 96;
    if (dpi != dpi_ || !font_) {
        dpi_ = dpi;
        make_fonts();
    }
    RECT area{};
    GetClientRect(parent_, &area);
    // Above the web view's window; the panel above the zone.
    SetWindowPos(zone_, HWND_TOP, 0, 0, area.right - area.left, px(zone_height), SWP_NOACTIVATE);
    // Raised after the zone, so the panel lies above it.
    SetWindowPos(panel_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    measure();
    tick();
}

void NativeExitBar::measure() {
    // The hint takes its place in the panel only while the motion shows it and it has text.
    hint_laid_ = motion_.hint_shown() && !text_of(hint_).empty();
    struct Item {
        HWND window;
        SIZE size;
    };
    std::vector<Item> items;
    HDC dc = GetDC(panel_);
    if (hint_laid_) {
        SIZE size = text_size(dc, hint_font_, text_of(hint_));
        items.push_back({hint_, {size.cx + 1, px(line_height)}});
    }
    for (HWND button : buttons_) {
        const SIZE size = text_size(dc, font_, text_of(button));
        // A button's box is its text plus the padding on each side; at 96 dpi it is 18 + 2 × 8 =
        // 34 pixels high.
        items.push_back({button, {size.cx + 2 * px(button_padding_x), px(line_height) + 2 * px(button_padding_y)}});
    }
    ReleaseDC(panel_, dc);
    ShowWindow(hint_, hint_laid_ ? SW_SHOWNA : SW_HIDE);

    // The items in rows as a wrapping flex row lays them: each row centred, each item centred in its row.
    RECT area{};
    GetClientRect(parent_, &area);
    const int inset_x = px(padding_x) + px(border);
    // At 1000 pixels wide and 96 dpi, the inset is 13 + 2 = 15, so room is 960 - 30 = 930; it is
    // never below 1.
    const int room = std::max(1, static_cast<int>((area.right - area.left) * widest) - 2 * inset_x);
    struct Row {
        std::size_t first, end;
        int width, height;
    };
    std::vector<Row> rows;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int width = items[i].size.cx;
        // A new row starts when the item would overrun room; an item wider than room gets a row of
        // its own.
        if (rows.empty() || rows.back().width + px(gap) + width > room) {
            rows.push_back({i, i + 1, width, items[i].size.cy});
        } else {
            Row& row = rows.back();
            row.end = i + 1;
            row.width += px(gap) + width;
            row.height = std::max<int>(row.height, items[i].size.cy);
        }
    }
    int content_width = 0;
    int content_height = 0;
    for (const Row& row : rows) {
        // Widths are capped at room, so a single oversized item's row does not widen the panel
        // past it.
        content_width = std::max(content_width, std::min(row.width, room));
        // Gaps go only between rows, not above the first.
        content_height += row.height + (&row == &rows.front() ? 0 : px(gap));
    }
    int y = px(padding_y);
    for (const Row& row : rows) {
        // An overwide row's negative slack counts as 0, so that row starts at the inset.
        int x = inset_x + std::max(0, (content_width - row.width) / 2);
        for (std::size_t i = row.first; i < row.end; ++i) {
            const SIZE size = items[i].size;
            MoveWindow(items[i].window, x, y + (row.height - size.cy) / 2, size.cx, size.cy, TRUE);
            x += size.cx + px(gap);
        }
        y += row.height + px(gap);
    }
    // The padding is added top and bottom, but the border only once, since the top edge has none.
    panel_size_ = {content_width + 2 * inset_x, content_height + 2 * px(padding_y) + px(border)};
    // Rounded at the bottom only: the region's top corners lie above the window.
    const int r = px(radius);
    // The region starts 2r above the window, so its top corners are cut away and only the bottom
    // ones show rounded; the +1 covers the region's exclusive right and bottom edges.
    SetWindowRgn(panel_, CreateRoundRectRgn(0, -2 * r, panel_size_.cx + 1, panel_size_.cy + 1, 2 * r, 2 * r), TRUE);
    InvalidateRect(panel_, nullptr, TRUE);
}

void NativeExitBar::tick() {
    if (!panel_) return;
    const auto at = now();
    motion_.advance(at);
    // The hint's shown state can change with the motion alone, so the rows are measured again when
    // it does.
    if (hint_laid_ != (motion_.hint_shown() && !text_of(hint_).empty())) measure();
    const double position = motion_.position(at);
    const bool sliding = motion_.sliding(at);
    if (position <= 0 && !sliding) {
        // Up and out of sight: hidden, so that nothing of it takes the pointer or the focus.
        if (IsWindowVisible(panel_)) ShowWindow(panel_, SW_HIDE);
        pointer_in_panel_ = false;
    } else {
        RECT area{};
        GetClientRect(parent_, &area);
        const int x = (area.right - area.left - panel_size_.cx) / 2;
        // At position 1 the panel sits at y 0; at 0 it lies 1.2 of its heights above, e.g. -72 for
        // a 60-pixel panel.
        const int y = -static_cast<int>(std::lround(hidden_offset * panel_size_.cy * (1 - position)));
        SetWindowPos(panel_, nullptr, x, y, panel_size_.cx, panel_size_.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    // Sliding wants a frame every 15 ms; otherwise the timer waits for the next due time, clamped
    // to one minute, and tick sets it again when it fires; with nothing due it stops.
    if (sliding) {
        SetTimer(panel_, motion_timer, frame_ms, nullptr);
    } else if (const auto due = motion_.next_due()) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - at).count();
        SetTimer(panel_, motion_timer, static_cast<UINT>(std::clamp<long long>(wait, USER_TIMER_MINIMUM, 60000)),
                 nullptr);
    } else {
        KillTimer(panel_, motion_timer);
    }
}

void NativeExitBar::pointer_event(HWND window, UINT message) {
    if (message == WM_MOUSEMOVE) {
        // A leave notice is asked for on each move, since the system sends WM_MOUSELEAVE once per
        // request.
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
        TrackMouseEvent(&track);
        // Only the first move after entering starts the show; later moves just keep the leave
        // notice asked for.
        if (!pointer_in_panel_) {
            pointer_in_panel_ = true;
            motion_.show(now());
            tick();
        }
        return;
    }
    if (message == WM_MOUSELEAVE) {
        // Onto another part of the panel: still in it.
        POINT point{};
        GetCursorPos(&point);
        HWND under = WindowFromPoint(point);
        // A leave notice from one window of the panel while the pointer is over another part of it
        // is ignored.
        if (under == panel_ || IsChild(panel_, under)) return;
        if (pointer_in_panel_) {
            pointer_in_panel_ = false;
            motion_.pointer_left(now());
            tick();
        }
    }
}

LRESULT CALLBACK NativeExitBar::zone_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = window_owner<NativeExitBar>(window, message, lparam);
    // Messages before WM_NCCREATE find no owner and get the default handling.
    if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
        // Each move over the zone asks the motion to show the panel.
        case WM_MOUSEMOVE:
            self->motion_.show(now());
            self->tick();
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            // The top edge's clicks are the zone's, never the page's.
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC dc = BeginPaint(window, &paint);
            // The fill is barely visible in the layered zone; in the opaque fallback it shows the
            // panel's colour.
            FillRect(dc, &paint.rcPaint, self->panel_brush_);
            EndPaint(window, &paint);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK NativeExitBar::panel_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = window_owner<NativeExitBar>(window, message, lparam);
    // While the panel is being created, panel_ is still null, so its early messages take the
    // default path.
    if (self == nullptr || self->panel_ != window) return DefWindowProcW(window, message, wparam, lparam);
    return self->handle_panel(message, wparam, lparam);
}

LRESULT CALLBACK NativeExitBar::button_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // USERDATA is set in set() just before the subclass, so the owner is known for every message
    // that reaches here.
    auto* self = reinterpret_cast<NativeExitBar*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    WNDPROC next = self ? self->button_default_ : nullptr;
    if (next == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    // The button's own hover drawing needs these messages too.
    self->pointer_event(window, message);
    // Focus reaching a button, by Tab for instance, shows the panel as the pointer would.
    if (message == WM_SETFOCUS) {
        self->motion_.show(now());
        self->tick();
    }
    if (message == WM_SETCURSOR) {
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));
        // TRUE keeps the button's own procedure from setting its cursor afterwards.
        return TRUE;
    }
    return CallWindowProcW(next, window, message, wparam, lparam);
}

LRESULT NativeExitBar::handle_panel(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_MOUSEMOVE:
        case WM_MOUSELEAVE:
            pointer_event(panel_, message);
            return 0;
        case WM_TIMER:
            if (wparam == motion_timer) tick();
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            paint();
            return 0;
        case WM_CTLCOLORSTATIC:
            // The hint's text is drawn on the panel's colour, and the returned brush fills the
            // rest of the static.
            SetTextColor(reinterpret_cast<HDC>(wparam), hint_colour);
            SetBkColor(reinterpret_cast<HDC>(wparam), overlay_ink);
            return reinterpret_cast<LRESULT>(panel_brush_);
        case WM_DRAWITEM:
            draw_button(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
            return TRUE;
        case WM_COMMAND: {
            const std::size_t index = LOWORD(wparam);
            // Any other notification, an id of 0 or one past the buttons falls through to the
            // default.
            if (HIWORD(wparam) != BN_CLICKED || !bar_ || index == 0 || index > bar_->buttons.size()) break;
            // After this message: the action may change the window, and the bar with it.
            post([press = bar_->buttons[index - 1].press] {
                if (press) press();
            });
            if (pressed_) pressed_();
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(panel_, message, wparam, lparam);
}

void NativeExitBar::paint() {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(panel_, &paint);
    // The border on the sides and the bottom; the top edge has none.
    const RECT shape{0, -2 * px(radius), panel_size_.cx, panel_size_.cy};
    fill_round(dc, shape, px(radius), overlay_ink, overlay_ochre, px(border));
    EndPaint(panel_, &paint);
}

void NativeExitBar::draw_button(const DRAWITEMSTRUCT& item) {
    COLORREF colour = overlay_quiet_button;
    if (bar_ && item.CtlID >= 1 && item.CtlID <= bar_->buttons.size()) {
        // A background that is not "#rrggbb" falls back to the quiet colour.
        colour = colour_from_hex(bar_->buttons[item.CtlID - 1].background).value_or(overlay_quiet_button);
    }
    draw_overlay_button(item, font_, colour, overlay_ink, px(button_radius), px(3));
}

}  // namespace shell::webview2
