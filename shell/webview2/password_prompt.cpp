/*
 * Shows a native password prompt over a top-level window: a panel child covering the client area,
 * painted as a centred card that holds an edit field and two owner-drawn buttons. open builds the
 * controls, subclasses the field to refuse pasting, lays everything out for the window's DPI and
 * focuses the field. submit passes the typed text to the prompt's submit with a callback from
 * settles_, and settle either ends the prompt or shows the failure under the field. end and
 * window_ended clear the state before any callback runs, and each open and each ending calls
 * settles_.next().
 */
#include "shell/webview2/password_prompt.hpp"

#include <utility>

#include "lib/os/wide_windows.hpp"
#include "shell/webview2/drawing.hpp"
#include "shell/webview2/loop.hpp"

namespace shell::webview2 {

namespace {

constexpr const wchar_t* panel_class = L"PelorantPasswordPrompt";
constexpr int accept_id = IDOK;
constexpr int cancel_id = IDCANCEL;
constexpr int field_id = 100;

// The look of the kiosk's overlays in the client's palette, sizes in logical pixels at the page's 16-pixel rem.
constexpr COLORREF shade_colour = overlay_ink;
constexpr COLORREF card_colour = overlay_ink;
constexpr COLORREF border_colour = overlay_ochre;
constexpr COLORREF text_colour = overlay_text;
constexpr COLORREF message_colour = RGB(0xff, 0xb4, 0xa8);
constexpr COLORREF field_colour = RGB(255, 255, 255);
constexpr COLORREF field_text_colour = RGB(0, 0, 0);
constexpr COLORREF accept_colour = RGB(0x28, 0x6a, 0x8c);
constexpr COLORREF cancel_colour = overlay_quiet_button;
constexpr double card_width = 352;
constexpr double card_padding_x = 22;
constexpr double card_padding_y = 19;
constexpr double card_border = 3;
constexpr double card_radius = 12;
constexpr double font_size = 18;
constexpr double line_height = 23;
// The action line above the label.
constexpr double action_font_size = 22;
constexpr double action_height = 28;
constexpr double gap = 11;
constexpr double label_gap = 6;
constexpr double field_padding = 10;
constexpr double field_border = 2;
constexpr double field_radius = 8;
constexpr double button_padding_x = 14;
constexpr double button_padding_y = 9;
constexpr double button_gap = 8;
// The message line has room for two lines of text.
constexpr double message_height = 2 * line_height;

}  // namespace

NativePasswordPrompt::NativePasswordPrompt(HWND parent, std::function<void()> closed)
    : parent_(parent), closed_(std::move(closed)), settles_(on_loop_thread, post) {
    register_overlay_class(panel_class, panel_procedure);
}

NativePasswordPrompt::~NativePasswordPrompt() {
    // The panel may already be gone with its parent, so IsWindow is checked before destroying it.
    if (panel_ && IsWindow(panel_)) DestroyWindow(panel_);
    if (font_) DeleteObject(font_);
    if (action_font_) DeleteObject(action_font_);
    if (field_brush_) DeleteObject(field_brush_);
}

// Scales logical pixels by dpi/96, keeping the logical value to hundredths: 22 at 144 DPI gives
// MulDiv(2200, 144, 9600) = 33, and at 96 DPI it stays 22.
int NativePasswordPrompt::px(double logical) const { return MulDiv(static_cast<int>(logical * 100), dpi_, 9600); }

void NativePasswordPrompt::make_fonts() {
    // Fonts are remade on each open for the current DPI; the brush's colour never changes, so it
    // is made only once.
    if (font_) DeleteObject(font_);
    font_ = overlay_font(font_size, FW_BOLD, dpi_);
    if (action_font_) DeleteObject(action_font_);
    action_font_ = overlay_font(action_font_size, FW_BOLD, dpi_);
    if (!field_brush_) field_brush_ = CreateSolidBrush(field_colour);
}

RECT NativePasswordPrompt::card() const {
    RECT area{};
    GetClientRect(panel_, &area);
    const int width = px(card_width);
    // The card's height is the sum of every band painted in it: at 96 DPI it is 268 pixels high
    // and 352 wide.
    const int height =
        px(2 * card_padding_y + 2 * card_border + action_height + gap + line_height + label_gap + line_height +
           2 * (field_padding + field_border) + gap + message_height + gap + line_height + 2 * button_padding_y);
    // Centred in the panel; a client area smaller than the card gives a negative left or top, and
    // the card is clipped.
    const int left = area.left + (area.right - area.left - width) / 2;
    const int top = area.top + (area.bottom - area.top - height) / 2;
    return {left, top, left + width, top + height};
}

void NativePasswordPrompt::open(PasswordPrompt prompt) {
    assert_on_loop();
    // A second prompt while one is open is refused by running its closed callback at once.
    if (is_open()) {
        if (prompt.closed) prompt.closed();
        return;
    }
    prompt_ = std::move(prompt);
    message_.clear();
    settles_.next();
    dpi_ = GetDpiForWindow(parent_);
    // GetDpiForWindow gives 0 for an invalid window; 96 then keeps px at a 1:1 scale.
    if (dpi_ == 0) dpi_ = 96;
    make_fonts();

    const HINSTANCE module = GetModuleHandleW(nullptr);
    // The panel's text names the action too, for screen readers.
    panel_ = CreateWindowExW(WS_EX_CONTROLPARENT, panel_class, lib::text::to_wide(prompt_.action).c_str(),
                             WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent_, nullptr, module, this);
    if (!panel_) return;
    // ES_PASSWORD masks the typed text; ES_AUTOHSCROLL lets it run past the field's width.
    field_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, 0, 0,
                             0, 0, panel_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(field_id)), module, nullptr);
    accept_ = CreateWindowExW(0, L"BUTTON", lib::text::to_wide(prompt_.accept).c_str(),
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, 0, 0, 0, panel_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(accept_id)), module, nullptr);
    cancel_ = CreateWindowExW(0, L"BUTTON", lib::text::to_wide(prompt_.cancel).c_str(),
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, 0, 0, 0, panel_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(cancel_id)), module, nullptr);
    // WM_SETFONT leaves the font owned here: font_ is freed by make_fonts or the destructor.
    for (HWND control : {field_, accept_, cancel_})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), 0);
    // Only typed keys go into the field: text a page left on the clipboard must not mix with the password.
    SetWindowLongPtrW(field_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The userdata is set before the procedure is swapped, so field_procedure finds this object
    // from its first message; the old procedure is kept to pass on everything not refused.
    field_default_ =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(field_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(field_procedure)));
    // The panel was made hidden and without a size: layout sizes it to the parent before
    // ShowWindow shows it.
    layout();
    ShowWindow(panel_, SW_SHOW);
    focus();
}

void NativePasswordPrompt::layout() {
    if (!panel_) return;
    RECT area{};
    GetClientRect(parent_, &area);
    // Above every other child, the web view's window included.
    SetWindowPos(panel_, HWND_TOP, 0, 0, area.right - area.left, area.bottom - area.top, SWP_NOACTIVATE);
    const RECT box = card();
    const int inner_left = box.left + px(card_border + card_padding_x);
    const int inner_right = box.right - px(card_border + card_padding_x);
    // y skips the action line and the label to the top of the field's painted frame; the edit sits
    // inset by padding and border inside that frame, as paint draws it.
    int y = box.top + px(card_border + card_padding_y) + px(action_height + gap) + px(line_height + label_gap);
    const int inset = px(field_padding + field_border);
    MoveWindow(field_, inner_left + inset, y + inset, inner_right - inner_left - 2 * inset, px(line_height), TRUE);
    // Then past the field, the message band and its gaps, to the button row.
    y += px(line_height) + 2 * inset + px(gap + message_height + gap);
    // The text is measured with the buttons' own font selected, and the old object is put back
    // before the DC is released.
    HDC dc = GetDC(panel_);
    HGDIOBJ old = SelectObject(dc, font_);
    int x = inner_left;
    // Each button is as wide as its text plus padding, placed left to right from the inner left
    // edge; a text over 255 characters is measured only in part.
    for (HWND button : {accept_, cancel_}) {
        wchar_t text[256];
        const int length = GetWindowTextW(button, text, 256);
        SIZE size{};
        GetTextExtentPoint32W(dc, text, length, &size);
        const int width = size.cx + 2 * px(button_padding_x);
        MoveWindow(button, x, y, width, px(line_height + 2 * button_padding_y), TRUE);
        x += width + px(button_gap);
    }
    SelectObject(dc, old);
    ReleaseDC(panel_, dc);
    // Repaints the card, whose position follows the new size.
    InvalidateRect(panel_, nullptr, TRUE);
}

void NativePasswordPrompt::focus() {
    if (field_) SetFocus(field_);
}

void NativePasswordPrompt::close() { end(false); }

void NativePasswordPrompt::end(bool passed) {
    assert_on_loop();
    if (!is_open()) return;
    settles_.next();
    // panel_ is cleared before DestroyWindow, so is_open is false and panel_procedure passes the
    // destroy-time messages to DefWindowProcW.
    HWND panel = std::exchange(panel_, nullptr);
    field_ = accept_ = cancel_ = nullptr;
    auto closed = std::move(prompt_.closed);
    prompt_ = {};
    message_.clear();
    DestroyWindow(panel);
    // closed_ runs on every end; the prompt's own closed runs only when the prompt did not pass.
    if (closed_) closed_();
    // Last: it may open the next prompt.
    if (!passed && closed) closed();
}

void NativePasswordPrompt::window_ended() {
    assert_on_loop();
    if (!is_open()) return;
    settles_.next();
    // The panel goes with its parent.
    panel_ = field_ = accept_ = cancel_ = nullptr;
    // No DestroyWindow and no closed_ here: the window is already ending, and only the prompt's
    // closed runs.
    auto closed = std::move(prompt_.closed);
    prompt_ = {};
    message_.clear();
    if (closed) closed();
}

bool NativePasswordPrompt::on_key(MSG& message) {
    if (!is_open()) return false;
    // A key that arrives elsewhere in the window belongs to the prompt all the same.
    if (message.hwnd != field_ && message.hwnd != accept_ && message.hwnd != cancel_) {
        // Only plain key-down, key-up and character messages are pulled over; system keys
        // elsewhere return false.
        if (message.message != WM_KEYDOWN && message.message != WM_KEYUP && message.message != WM_CHAR) return false;
        focus();
        // Retargeting the message to the field makes IsDialogMessageW and the checks below treat
        // it as typed there.
        message.hwnd = field_;
    }
    if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
        close();
        return true;
    }
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
        // Enter on a focused cancel button cancels; anywhere else it submits.
        if (message.hwnd == cancel_) {
            close();
        } else {
            submit();
        }
        return true;
    }
    // The Enter and Escape characters that follow the keys above.
    if (message.message == WM_CHAR && (message.wParam == L'\r' || message.wParam == 0x1B)) return true;
    // IsDialogMessageW moves Tab between the WS_TABSTOP controls and sends other keys to the
    // focused control.
    return IsDialogMessageW(panel_, &message) != FALSE;
}

void NativePasswordPrompt::submit() {
    if (!is_open() || !prompt_.submit) return;
    const int length = GetWindowTextLengthW(field_);
    // Leaves room for the terminator GetWindowTextW writes, then trims to the text's length; an
    // empty field gives an empty string.
    std::wstring typed(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(field_, typed.data(), length + 1);
    typed.resize(static_cast<std::size_t>(length));
    // Each submit sends the field as it stands; each answer is handled when it comes. A copy runs, as an answer
    // given at once may close the prompt and drop its own.
    auto run = prompt_.submit;
    run(lib::text::from_wide(typed),
        settles_.settle([this](const std::optional<std::string>& failure) { settle(failure); }));
}

void NativePasswordPrompt::settle(const std::optional<std::string>& failure) {
    if (!is_open()) return;
    // No failure means the submit passed: end(true) closes without the prompt's closed callback.
    if (!failure) return end(true);
    message_ = lib::text::to_wide(*failure);
    // A failed attempt clears the field and shows the failure in the message band, word-wrapped
    // over two lines.
    SetWindowTextW(field_, L"");
    InvalidateRect(panel_, nullptr, TRUE);
    focus();
}

LRESULT CALLBACK NativePasswordPrompt::panel_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = window_owner<NativePasswordPrompt>(window, message, lparam);
    // Messages that come before the owner is known, or that are for a panel no longer current
    // (after end cleared panel_), get default handling.
    if (self == nullptr || self->panel_ != window) return DefWindowProcW(window, message, wparam, lparam);
    return self->handle(message, wparam, lparam);
}

LRESULT CALLBACK NativePasswordPrompt::field_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<NativePasswordPrompt*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // No paste and no context menu that offers it. The control may paste on its own keys (Shift+Insert, Ctrl+V)
    // without a WM_PASTE, so those keys stop here too.
    if (message == WM_PASTE || message == WM_CONTEXTMENU) return 0;
    // The high bit of GetKeyState is set while the key is down as of this message.
    const bool held_shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool held_ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    if (message == WM_KEYDOWN && ((wparam == VK_INSERT && held_shift) || (wparam == 'V' && held_ctrl))) return 0;
    if (message == WM_CHAR && wparam == 0x16) return 0;  // Ctrl+V's character
    // Without a stored procedure, the default window procedure answers.
    WNDPROC next = self ? self->field_default_ : nullptr;
    if (next == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    return CallWindowProcW(next, window, message, wparam, lparam);
}

LRESULT NativePasswordPrompt::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT:
            paint();
            return 0;
        case WM_ERASEBKGND:
            // Nonzero tells Windows the background is done: paint fills the whole panel, so
            // erasing would only flicker.
            return 1;
        case WM_CTLCOLOREDIT:
            SetTextColor(reinterpret_cast<HDC>(wparam), field_text_colour);
            SetBkColor(reinterpret_cast<HDC>(wparam), field_colour);
            // The brush returned paints the edit's background in the field's colour, matching the
            // frame paint draws around it.
            return reinterpret_cast<LRESULT>(field_brush_);
        case WM_DRAWITEM:
            draw_button(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
            return TRUE;
        case WM_COMMAND:
            // Button clicks and commands with notification code 0 go to submit or close by control
            // id.
            if (HIWORD(wparam) == BN_CLICKED || HIWORD(wparam) == 0) {
                if (LOWORD(wparam) == accept_id) {
                    submit();
                    return 0;
                }
                if (LOWORD(wparam) == cancel_id) {
                    close();
                    return 0;
                }
            }
            break;
        case WM_SETFOCUS:
            // Focus given to the panel itself passes on to the field.
            focus();
            return 0;
        case WM_MOUSEACTIVATE:
            // Activates the window on a click without discarding the click.
            return MA_ACTIVATE;
        default:
            break;
    }
    return DefWindowProcW(panel_, message, wparam, lparam);
}

void NativePasswordPrompt::paint() {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(panel_, &paint);
    RECT area{};
    GetClientRect(panel_, &area);
    // Fills the whole panel with the shade, then the card over it; the brush is deleted right
    // after use.
    HBRUSH shade = CreateSolidBrush(shade_colour);
    FillRect(dc, &area, shade);
    DeleteObject(shade);

    const RECT box = card();
    fill_round(dc, box, px(card_radius), card_colour, border_colour, px(card_border));
    HGDIOBJ old_font = SelectObject(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    const int inner_left = box.left + px(card_border + card_padding_x);
    const int inner_right = box.right - px(card_border + card_padding_x);
    int y = box.top + px(card_border + card_padding_y);

    const std::wstring action = lib::text::to_wide(prompt_.action);
    RECT action_rect{inner_left, y, inner_right, y + px(action_height)};
    SetTextColor(dc, text_colour);
    // The action line uses the larger font, and font_ is put back for the label and the message.
    SelectObject(dc, action_font_);
    DrawTextW(dc, action.c_str(), static_cast<int>(action.size()), &action_rect,
              DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(dc, font_);
    y += px(action_height + gap);

    const std::wstring label = lib::text::to_wide(prompt_.label);
    RECT label_rect{inner_left, y, inner_right, y + px(line_height)};
    SetTextColor(dc, text_colour);
    DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &label_rect,
              DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    y += px(line_height + label_gap);

    // The field's frame is painted here behind the edit: one line plus padding and border on each
    // side, the same size layout gives the edit plus its inset.
    const int field_height = px(line_height) + 2 * px(field_padding + field_border);
    RECT field_rect{inner_left, y, inner_right, y + field_height};
    fill_round(dc, field_rect, px(field_radius), field_colour, border_colour, px(field_border));
    y += field_height + px(gap);

    RECT message_rect{inner_left, y, inner_right, y + px(message_height)};
    SetTextColor(dc, message_colour);
    DrawTextW(dc, message_.c_str(), static_cast<int>(message_.size()), &message_rect,
              DT_LEFT | DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(dc, old_font);
    EndPaint(panel_, &paint);
}

void NativePasswordPrompt::draw_button(const DRAWITEMSTRUCT& item) {
    // The accept button gets its own colour, found by control id; any other button gets the cancel
    // colour.
    draw_overlay_button(item, font_, item.CtlID == accept_id ? accept_colour : cancel_colour, card_colour,
                        px(field_radius), px(3));
}

}  // namespace shell::webview2
