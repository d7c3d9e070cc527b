/*
 * Implements the fake controller as a real Win32 child window inside the host's window, so focus
 * and keys follow ordinary window messages. The window procedure finds the Controller through the
 * creation parameter stored in the window's user data. It then paints the page address, turns
 * focus messages into GotFocus and LostFocus events posted to the UI thread, and passes
 * accelerator keys to AcceleratorKeyPressed, swallowing those a handler handled. Property setters
 * move or show the window and send records to the test. Most COM methods first pass the shared
 * Life's usability to FAKE_WEBVIEW2_ENTER, and Close and browser_exited destroy the window and
 * detach it from the WebView.
 */
#include "tests/support/webview2_fake/controller.hpp"

#include "tests/support/webview2_fake/control_channel.hpp"
#include "tests/support/webview2_fake/event_args.hpp"
#include "tests/support/webview2_fake/ui_thread.hpp"

namespace fake_webview2 {

namespace {

constexpr wchar_t window_class_name[] = L"PelorantFakeWebView2";

void register_window_class(WNDPROC procedure) {
    // The lambda runs once per process through the static initializer, so a failed registration is
    // never retried.
    static const bool registered = [procedure] {
        WNDCLASSW window_class{};
        window_class.style = CS_HREDRAW | CS_VREDRAW;
        window_class.lpfnWndProc = procedure;
        window_class.hInstance = ui::module();
        window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        window_class.lpszClassName = window_class_name;
        return RegisterClassW(&window_class) != 0;
    }();
    (void)registered;
}

// The high bit of GetKeyState's SHORT makes it negative while the key is down, as this thread's
// message queue sees it.
bool key_down(int virtual_key) { return GetKeyState(virtual_key) < 0; }

// The runtime's rule: a key with Ctrl or Alt held, or one that types no character.
bool is_accelerator(UINT virtual_key) {
    // Example: 'A' alone maps to a character and is no accelerator. Ctrl+A is one. F5 maps to 0,
    // no character, so it is one even alone.
    return key_down(VK_CONTROL) || key_down(VK_MENU) || MapVirtualKeyW(virtual_key, MAPVK_VK_TO_CHAR) == 0;
}

const char* focus_reason_name(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
    switch (reason) {
        case COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC:
            return "PROGRAMMATIC";
        case COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT:
            return "NEXT";
        case COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS:
            return "PREVIOUS";
    }
    // A value outside the three named reasons is recorded as "?".
    return "?";
}

}  // namespace

nlohmann::json rect_json(const RECT& rect) {
    return {{"left", rect.left}, {"top", rect.top}, {"right", rect.right}, {"bottom", rect.bottom}};
}

Controller::Controller(std::shared_ptr<Life::Browser> browser, HWND parent)
    : life_(std::make_shared<Life>(Life{std::move(browser)})),
      parent_(parent),
      web_view_(Ref<WebView>::adopt(new WebView(life_))) {
    // The class must exist before CreateWindowExW. Passing this as the creation parameter lets
    // window_procedure tie the window to this object at WM_NCCREATE.
    register_window_class(window_procedure);
    // The window starts at 0x0 and gets its size from put_Bounds.
    window_ = CreateWindowExW(0, window_class_name, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                              nullptr, ui::module(), this);
    web_view_->set_view_window(window_);
}

Controller::~Controller() {
    if (window_) DestroyWindow(window_);
}

LRESULT CALLBACK Controller::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // WM_NCCREATE is the first message that carries lpCreateParams; a message sent before it finds
    // no pointer and goes to DefWindowProcW.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* controller = reinterpret_cast<Controller*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // The window_ check turns away messages for a window this controller has let go. Close and
    // browser_exited clear window_ before DestroyWindow.
    if (controller == nullptr || controller->window_ != window) return DefWindowProcW(window, message, wparam, lparam);
    return controller->handle(message, wparam, lparam);
}

LRESULT Controller::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT: {
            // The page's address, so that a screenshot shows what is loaded.
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(window_, &paint);
            RECT client;
            GetClientRect(window_, &client);
            FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            // The text is the WebView's current source, read at each paint.
            const std::wstring& source = web_view_->source();
            DrawTextW(dc, source.c_str(), static_cast<int>(source.size()), &client,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            EndPaint(window_, &paint);
            return 0;
        }
        // A click takes the keyboard focus, and the WM_SETFOCUS that follows raises GotFocus.
        case WM_LBUTTONDOWN:
            SetFocus(window_);
            return 0;
        case WM_SETFOCUS:
            focus_changed(true);
            return 0;
        case WM_KILLFOCUS:
            focus_changed(false);
            return 0;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP: {
            const auto kind = message == WM_KEYDOWN      ? COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN
                              : message == WM_KEYUP      ? COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP
                              : message == WM_SYSKEYDOWN ? COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN
                                                         : COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP;
            const auto virtual_key = static_cast<UINT>(wparam);
            // Only accelerator keys reach the host's handlers. When one is handled, returning 0
            // keeps it from DefWindowProcW; otherwise it falls through. The lparam is the
            // message's key data cut to 32 bits.
            if (is_accelerator(virtual_key) &&
                raise_accelerator_key(kind, virtual_key, static_cast<INT>(static_cast<UINT32>(lparam)))) {
                return 0;
            }
            break;
        }
        default:
            break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}

void Controller::focus_changed(bool got) {
    // The event is posted rather than raised inside the focus message. The Ref keeps the
    // controller alive until the task runs; if the controller became unusable by then, the event
    // is dropped.
    ui::post([self = Ref<Controller>(this), got] {
        if (!self->life_->usable()) return;
        (got ? self->got_focus_ : self->lost_focus_).raise(static_cast<ICoreWebView2Controller*>(self.get()), nullptr);
    });
}

bool Controller::raise_accelerator_key(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtual_key, INT lparam) {
    // After Close or exit no handler runs, and the key goes on to DefWindowProcW.
    if (!life_->usable()) return false;
    const auto args = Ref<AcceleratorKeyPressedArgs>::adopt(new AcceleratorKeyPressedArgs(kind, virtual_key, lparam));
    accelerator_key_pressed_.raise(static_cast<ICoreWebView2Controller*>(this), args.get());
    // Handled is read from the args after raise returns.
    return args->handled();
}

void Controller::browser_exited() {
    // exchange clears window_ before DestroyWindow, so window_procedure ignores the messages of
    // the destruction and the destructor finds nothing left to destroy.
    if (window_) DestroyWindow(std::exchange(window_, nullptr));
    web_view_->set_view_window(nullptr);
}

// Window handles go out as integers, so the test can compare them with the handles it knows.
nlohmann::json Controller::state() const {
    return {{"visible", visible_},
            {"bounds", rect_json(bounds_)},
            {"zoom", zoom_},
            {"parent_hwnd", reinterpret_cast<std::uintptr_t>(parent_)},
            {"view_hwnd", reinterpret_cast<std::uintptr_t>(window_)}};
}

HRESULT Controller::get_IsVisible(BOOL* visible) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    return out_bool(visible, visible_);
}

HRESULT Controller::put_IsVisible(BOOL visible) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    visible_ = visible != FALSE;
    // SW_SHOWNA shows the window without activating it.
    ShowWindow(window_, visible_ ? SW_SHOWNA : SW_HIDE);
    channel::record("visible", {{"value", visible_}});
    return S_OK;
}

HRESULT Controller::get_Bounds(RECT* bounds) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    return out_value(bounds, bounds_);
}

HRESULT Controller::put_Bounds(RECT bounds) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    bounds_ = bounds;
    // The RECT becomes position and size: {10, 20, 110, 220} moves the window to (10, 20) at
    // 100x200.
    MoveWindow(window_, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, TRUE);
    channel::record("bounds", rect_json(bounds));
    return S_OK;
}

HRESULT Controller::get_ZoomFactor(double* zoom) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    return out_value(zoom, zoom_);
}

HRESULT Controller::put_ZoomFactor(double zoom) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    // Written as !(zoom > 0) so NaN is refused along with zero and negatives. A zoom change sends
    // no record.
    if (!(zoom > 0)) return E_INVALIDARG;
    zoom_ = zoom;
    return S_OK;
}

HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    // The record goes out before SetFocus, so the test sees it ahead of any focus events the
    // change causes.
    channel::record("focus", {{"reason", focus_reason_name(reason)}});
    SetFocus(window_);
    return S_OK;
}

HRESULT Controller::add_GotFocus(ICoreWebView2FocusChangedEventHandler* handler, EventRegistrationToken* token) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    return got_focus_.add(handler, token);
}

HRESULT Controller::add_LostFocus(ICoreWebView2FocusChangedEventHandler* handler, EventRegistrationToken* token) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    return lost_focus_.add(handler, token);
}

HRESULT Controller::add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                              EventRegistrationToken* token) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    return accelerator_key_pressed_.add(handler, token);
}

HRESULT Controller::get_ParentWindow(HWND* parent) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    return out_value(parent, parent_);
}

HRESULT Controller::put_ParentWindow(HWND parent) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    // A handle that names no window is refused before parent_ changes.
    if (!IsWindow(parent)) return E_INVALIDARG;
    parent_ = parent;
    SetParent(window_, parent);
    return S_OK;
}

HRESULT Controller::NotifyParentWindowPositionChanged() {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    // A child window moves with its parent, so there is nothing to update.
    return S_OK;
}

HRESULT Controller::Close() {
    // A second Close, or one after the browser process exited, has nothing left to do.
    FAKE_WEBVIEW2_ENTER(true);
    if (life_->closed) return S_OK;
    life_->closed = true;
    channel::record("close");
    // Unlike browser_exited, Close also records and clears the session.
    if (window_) DestroyWindow(std::exchange(window_, nullptr));
    web_view_->set_view_window(nullptr);
    // The session forgets this controller only while it is still the current one; a newer
    // controller keeps its place.
    if (session().controller.get() == this) {
        session().controller = nullptr;
        session().web_view = nullptr;
    }
    return S_OK;
}

HRESULT Controller::get_CoreWebView2(ICoreWebView2** web_view) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    return web_view_.copy_to(web_view);
}

}  // namespace fake_webview2
