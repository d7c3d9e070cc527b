/*
 * Hosts one WebView2 web view in a top-level Win32 window and carries out the calls other threads
 * make on it. create runs on the message loop: create_window builds and places the window and show
 * applies full screen and visibility. start_web_view then asks for an environment and a controller
 * asynchronously, on_controller adds settings, handlers and page scripts, and view_ready runs the
 * work queued meanwhile. Public calls check open_ and post their work to the loop, where when_view
 * holds it until the view is ready. view_generation_ and document_ count web views and main-frame
 * documents, and asynchronous callbacks compare a captured copy so answers for a replaced view or
 * document are dropped.
 */
#include "shell/webview2/web_window.hpp"

#include <shlwapi.h>

#include <cmath>

#include "shell/local_origin.hpp"
#include "shell/webview2/environment_options.hpp"
#include "shell/webview2/init_script.hpp"
#include "shell/webview2/key_map.hpp"
#include "shell/webview2/local_request.hpp"
#include "shell/webview2/loop.hpp"
#include "shell/webview2/page_message.hpp"
#include "shell/webview2/webview2_app.hpp"
#include "shell/webview2/window_style.hpp"

namespace shell::webview2 {

namespace {

constexpr const wchar_t* window_class = L"PelorantWindow";

// Called on each create_window. When the class name is already registered the call fails and its
// result is ignored, so the earlier registration with the same procedure stays in force.
void register_window_class(WNDPROC procedure) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    // The static procedure finds the WebWindow through the window's user data, stored on
    // WM_NCCREATE.
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    // A system colour index plus one stands for that colour's brush in a window class.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = window_class;
    RegisterClassExW(&wc);
}

// An icon from RGBA pixels, or null when the image's size and pixels do not match.
HICON icon_from(const RgbaImage& image) {
    // Four bytes a pixel, computed in size_t: a 32×32 image needs 4096 bytes.
    const std::size_t expected = static_cast<std::size_t>(image.width) * image.height * 4;
    // A null icon makes apply_icon set none, so the window keeps the class's default.
    if (image.width == 0 || image.height == 0 || image.pixels.size() != expected) return nullptr;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = static_cast<LONG>(image.width);
    // Negative: the rows from top to bottom, as the image has them.
    header.bV5Height = -static_cast<LONG>(image.height);
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    // With BI_BITFIELDS these masks put blue in the lowest byte and alpha in the highest, so each
    // pixel lies in memory as blue, green, red, alpha.
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour =
        CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (colour == nullptr || bits == nullptr) return nullptr;
    auto* out = static_cast<unsigned char*>(bits);
    const auto* in = reinterpret_cast<const unsigned char*>(image.pixels.data());
    // Swaps red and blue from the image's RGBA order into that BGRA order: an opaque red pixel
    // 255,0,0,255 is written as 0,0,255,255.
    for (std::size_t i = 0; i < expected; i += 4) {
        out[i] = in[i + 2];
        out[i + 1] = in[i + 1];
        out[i + 2] = in[i];
        out[i + 3] = in[i + 3];
    }
    // The alpha channel decides; the mask, all zero, lets every pixel through.
    const std::size_t mask_row = (image.width + 15) / 16 * 2;
    // Monochrome bitmap rows are padded to 16 bits, so mask_row is the width rounded up to 16
    // bits, in bytes: width 20 gives 4 bytes, width 48 gives 6.
    const std::string mask_bits(mask_row * image.height, '\0');
    HBITMAP mask = CreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height), 1, 1, mask_bits.data());
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect makes the icon from copies of both bitmaps, so they are deleted whether
    // or not it succeeded; a null result is returned as it is.
    DeleteObject(colour);
    if (mask) DeleteObject(mask);
    return icon;
}

// The high bit of GetKeyState marks the key as down when the current message was queued.
bool key_held(int key) { return (GetKeyState(key) & 0x8000) != 0; }

KeyPress key_press(unsigned scan_code, bool extended) {
    KeyPress press;
    press.key = key_at_scan_code(scan_code, extended);
    press.ctrl = key_held(VK_CONTROL);
    press.shift = key_held(VK_SHIFT);
    press.alt = key_held(VK_MENU);
    return press;
}

// A failed get_Uri gives an empty string rather than an error.
template <class Args>
std::string uri_of(Args* args) {
    TaskString uri;
    if (FAILED(args->get_Uri(uri.put()))) return {};
    return uri.utf8();
}

}  // namespace

// Full screen from the options comes with the first show: until then the window is framed, and holds no
// rectangle of a monitor.
WebWindow::WebWindow(WebView2App& app, WindowParts parts) : app_(app), parts_(std::move(parts)) {}

// icon_ comes from apply_icon and is owned by this object.
WebWindow::~WebWindow() {
    if (icon_) DestroyIcon(icon_);
}

// The failure every public call returns once the window is closed, naming its label.
lib::Failure<std::string> WebWindow::closed_failure() const {
    return lib::fail("the window `" + parts_.options.label + "` is closed");
}

// Runs on the loop and returns only once the web view exists or creation has failed. It pumps
// messages itself while the asynchronous environment and controller calls complete.
lib::Status WebWindow::create(std::optional<std::filesystem::path> data_folder) {
    assert_on_loop();
    data_folder_ = data_folder;
    create_window();
    if (!window_) {
        return lib::fail("cannot create the window: error " + std::to_string(GetLastError()));
    }
    open_ = true;
    // Once the prompt has closed or a bar's button was pressed, the web view has the keys again.
    const auto focus_view = [this] {
        if (controller_ && view_ready_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    };
    prompt_ = std::make_unique<NativePasswordPrompt>(window_, focus_view);
    exit_bar_ = std::make_unique<NativeExitBar>(window_, focus_view);
    show();
    std::optional<lib::Status> created;
    start_web_view([&created](lib::Status status) { created = std::move(status); });
    // The wait also ends when the window is destroyed, because WM_DESTROY clears open_. A pump
    // that ends because the loop ended fails outright.
    if (!pump_until([&] { return created.has_value() || !open_; })) return lib::fail("the message loop ended");
    // No status means the window closed before the web view was ready.
    if (!created) return closed_failure();
    if (!*created) return *created;
    // The first page goes through load_own with false, as load passes; replace passes true.
    load_own(local_origin_address(parts_.options.url), false);
    return {};
}

void WebWindow::create_window() {
    const WindowOptions& o = parts_.options;
    register_window_class(procedure);
    framed_style_ = framed_style(o);
    // Created at default position and size first, because the DPI that scales the options is known
    // only for an existing window. this reaches WM_NCCREATE as the creation parameter.
    window_ = CreateWindowExW(framed_ex_style(o), window_class, lib::text::to_wide(o.title).c_str(), framed_style_,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                              GetModuleHandleW(nullptr), this);
    if (!window_) return;
    // The inner size in logical pixels at the window's DPI.
    const UINT dpi = GetDpiForWindow(window_);
    // Scales the logical inner size by the window's DPI. It then grows the rectangle by the frame
    // and caption of the framed style, so the client area, not the outer window, gets the
    // requested size.
    RECT frame{0, 0, scaled(o.width, dpi), scaled(o.height, dpi)};
    AdjustWindowRectExForDpi(&frame, framed_style_, FALSE, framed_ex_style(o), dpi);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT now{};
    GetWindowRect(window_, &now);
    int x = now.left;
    int y = now.top;
    // A position needs both x and y. With only one given, the window is centred if asked, else it
    // stays where the system put it.
    if (o.x && o.y) {
        x = scaled(*o.x, dpi);
        y = scaled(*o.y, dpi);
    } else if (o.center) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
        // Centred in the monitor's work area, which leaves out the taskbar. A 1000-pixel-wide
        // window in a work area from 0 to 1920 gets x 460; a window wider than the area gets a
        // negative offset.
        x = monitor.rcWork.left + (monitor.rcWork.right - monitor.rcWork.left - width) / 2;
        y = monitor.rcWork.top + (monitor.rcWork.bottom - monitor.rcWork.top - height) / 2;
    }
    // pinned_below sends the window to the bottom of the z-order; otherwise its z-order is left
    // alone. SWP_NOACTIVATE leaves activation to show.
    SetWindowPos(window_, o.pinned_below ? HWND_BOTTOM : nullptr, x, y, width, height,
                 SWP_NOACTIVATE | (o.pinned_below ? 0 : SWP_NOZORDER));
    // Only the system menu's Close is greyed; a WM_CLOSE that still arrives is prevented in
    // handle_message.
    if (!o.closable) EnableMenuItem(GetSystemMenu(window_, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    apply_icon();
}

void WebWindow::apply_icon() {
    if (!app_.config().default_icon) return;
    icon_ = icon_from(*app_.config().default_icon);
    if (!icon_) return;
    // The same icon serves both sizes, and the system scales it where each size is shown.
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
}

void WebWindow::show() {
    const WindowOptions& o = parts_.options;
    // Full screen is entered before the first show. keep_fullscreen_ makes it outlast any element
    // full screen that a page starts and ends.
    if (o.fullscreen) {
        enter_fullscreen();
        keep_fullscreen_ = true;
    }
    // An invisible window is still set full screen but is not shown here.
    if (!o.visible) return;
    // Without focus the window shows without being activated and is not brought to the foreground.
    int command = o.focus ? SW_SHOW : SW_SHOWNOACTIVATE;
    if (o.maximized && !o.fullscreen) command = o.focus ? SW_SHOWMAXIMIZED : SW_SHOWNOACTIVATE;
    ShowWindow(window_, command);
    UpdateWindow(window_);
    if (o.focus) SetForegroundWindow(window_);
}

void WebWindow::start_web_view(std::function<void(lib::Status)> done) {
    // A new generation makes callbacks from any earlier attempt return without effect, and the
    // per-view state starts over.
    const unsigned generation = ++view_generation_;
    view_ready_ = false;
    dialogs_refused_ = false;
    dialog_refusal_id_.clear();
    clear_runtime_overrides();
    auto options = client_environment_options();
    auto on_environment = handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
        [this, generation, done](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
            // A stale or closed attempt neither calls done nor goes on; create's wait ends on the
            // closed window instead.
            if (generation != view_generation_ || !open_) return S_OK;
            if (FAILED(result) || environment == nullptr) {
                done(lib::fail(hresult_text("cannot create the WebView2 environment", result)));
                return S_OK;
            }
            // Kept for building responses in on_resource.
            environment_ = Com<ICoreWebView2Environment>(environment);
            auto controller_created = handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                [this, generation, done](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
                    if (generation != view_generation_ || !open_) return S_OK;
                    if (FAILED(result) || controller == nullptr) {
                        done(lib::fail(hresult_text("cannot create the WebView2 controller", result)));
                        return S_OK;
                    }
                    on_controller(controller, done);
                    return S_OK;
                });
            // The controller's web view is hosted in window_.
            const HRESULT asked = environment->CreateCoreWebView2Controller(window_, controller_created.get());
            if (FAILED(asked)) done(lib::fail(hresult_text("cannot create the WebView2 controller", asked)));
            return S_OK;
        });
    // Without a per-user local folder the runtime keeps its own default data folder.
    const std::wstring folder = data_folder_ ? data_folder_->wstring() : std::wstring();
    // A null browser folder uses the installed runtime, the one load_runtime checked.
    const HRESULT asked = app_.runtime().create_environment(nullptr, data_folder_ ? folder.c_str() : nullptr,
                                                            options.get(), on_environment.get());
    if (FAILED(asked)) done(lib::fail(hresult_text("cannot create the WebView2 environment", asked)));
}

void WebWindow::on_controller(ICoreWebView2Controller* controller, const std::function<void(lib::Status)>& done) {
    // Stored before the web view is read, so even on failure WM_DESTROY has a controller to close.
    controller_ = Com<ICoreWebView2Controller>(controller);
    if (FAILED(controller_->get_CoreWebView2(view_.put())) || !view_) {
        done(lib::fail("the WebView2 controller has no web view"));
        return;
    }
    // Settings and handlers go in before the controller is shown, so they are in place before
    // create's first load.
    apply_settings();
    add_handlers();
    resize_view();
    controller_->put_IsVisible(TRUE);
    // The exit bar and the password prompt stay above the new web view's window.
    if (exit_bar_) exit_bar_->layout();
    if (prompt_ && prompt_->is_open()) prompt_->layout();
    // File choosers are refused or allowed as the window's parts say, before the first document.
    refuse_page_dialogs(!parts_.allows(PageRequest::FileChooser));
    // done comes only after every page script is registered, so the first load runs them all. For
    // a web view replaced meanwhile, done is never called.
    add_scripts([this, generation = view_generation_, done](lib::Status added) {
        if (generation != view_generation_) return;
        if (added) view_ready();
        done(std::move(added));
    });
}

void WebWindow::apply_settings() {
    const WindowOptions& o = parts_.options;
    Com<ICoreWebView2Settings> settings;
    // With no settings object the web view keeps the runtime's defaults.
    if (FAILED(view_->get_Settings(settings.put())) || !settings) return;
    settings->put_IsScriptEnabled(o.scripts_off ? FALSE : TRUE);
    // Web messages carry page calls to on_web_message, so they stay on whatever the options say.
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_AreDefaultScriptDialogsEnabled(TRUE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreDevToolsEnabled(o.devtools.value_or(false) ? TRUE : FALSE);
    // The kiosk offers no menu of the browser's own ("open in new window", "reload", "print", "inspect").
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    // Host objects are off, so no native object is reachable from page script.
    settings->put_AreHostObjectsAllowed(FALSE);
    settings->put_IsZoomControlEnabled(o.zoom_shortcuts ? TRUE : FALSE);
    settings->put_IsBuiltInErrorPageEnabled(TRUE);
    if (o.user_agent) {
        // Each newer settings interface is queried. On a runtime without it, its settings keep
        // their defaults and nothing fails.
        if (auto settings2 = settings.as<ICoreWebView2Settings2>(IID_ICoreWebView2Settings2)) {
            settings2->put_UserAgent(lib::text::to_wide(*o.user_agent).c_str());
        }
    }
    // No reload, print, find, history or developer keys of the browser: the keys the client takes still reach
    // it through AcceleratorKeyPressed.
    if (auto settings3 = settings.as<ICoreWebView2Settings3>(IID_ICoreWebView2Settings3)) {
        settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
    }
    if (auto settings4 = settings.as<ICoreWebView2Settings4>(IID_ICoreWebView2Settings4)) {
        settings4->put_IsGeneralAutofillEnabled(o.form_autofill ? TRUE : FALSE);
        // Pupils share the computers: no password is offered for saving.
        settings4->put_IsPasswordAutosaveEnabled(FALSE);
    }
    if (auto settings5 = settings.as<ICoreWebView2Settings5>(IID_ICoreWebView2Settings5)) {
        settings5->put_IsPinchZoomEnabled(o.zoom_shortcuts ? TRUE : FALSE);
    }
    if (auto settings6 = settings.as<ICoreWebView2Settings6>(IID_ICoreWebView2Settings6)) {
        settings6->put_IsSwipeNavigationEnabled(FALSE);
    }
    // The PDF viewer's Save, Save as, Print and its menu of more (which prints too) lead to Windows' file and
    // print dialogs, from which files open and programs start.
    if (auto settings7 = settings.as<ICoreWebView2Settings7>(IID_ICoreWebView2Settings7)) {
        settings7->put_HiddenPdfToolbarItems(
            COREWEBVIEW2_PDF_TOOLBAR_ITEMS_SAVE | COREWEBVIEW2_PDF_TOOLBAR_ITEMS_SAVE_AS |
            COREWEBVIEW2_PDF_TOOLBAR_ITEMS_PRINT | COREWEBVIEW2_PDF_TOOLBAR_ITEMS_MORE_SETTINGS);
    }
}

void WebWindow::add_handlers() {
    ICoreWebView2* view = view_.get();
    // Main-frame and subframe navigations share one handler; the flag tells it which, and only
    // main-frame ones count as loads.
    listen<ICoreWebView2NavigationStartingEventHandler>(
        view, &ICoreWebView2::add_NavigationStarting, IID_ICoreWebView2NavigationStartingEventHandler,
        [this](ICoreWebView2NavigationStartingEventArgs* args) { return on_navigation_starting(args, false); });
    listen<ICoreWebView2NavigationStartingEventHandler>(
        view, &ICoreWebView2::add_FrameNavigationStarting, IID_ICoreWebView2NavigationStartingEventHandler,
        [this](ICoreWebView2NavigationStartingEventArgs* args) { return on_navigation_starting(args, true); });
    listen<ICoreWebView2ContentLoadingEventHandler>(
        view, &ICoreWebView2::add_ContentLoading, IID_ICoreWebView2ContentLoadingEventHandler,
        [this](ICoreWebView2ContentLoadingEventArgs* args) { return on_content_loading(args); });
    listen<ICoreWebView2SourceChangedEventHandler>(
        view, &ICoreWebView2::add_SourceChanged, IID_ICoreWebView2SourceChangedEventHandler,
        [this](ICoreWebView2SourceChangedEventArgs*) { return on_source_changed(); });
    listen<ICoreWebView2NavigationCompletedEventHandler>(
        view, &ICoreWebView2::add_NavigationCompleted, IID_ICoreWebView2NavigationCompletedEventHandler,
        [this](ICoreWebView2NavigationCompletedEventArgs* args) { return on_navigation_completed(args); });
    listen<ICoreWebView2WebMessageReceivedEventHandler>(
        view, &ICoreWebView2::add_WebMessageReceived, IID_ICoreWebView2WebMessageReceivedEventHandler,
        [this](ICoreWebView2WebMessageReceivedEventArgs* args) { return on_web_message(args); });
    listen<ICoreWebView2ProcessFailedEventHandler>(
        view, &ICoreWebView2::add_ProcessFailed, IID_ICoreWebView2ProcessFailedEventHandler,
        [this](ICoreWebView2ProcessFailedEventArgs* args) { return on_process_failed(args); });
    // Registered here, but only requests matching the filter added below reach on_resource.
    listen<ICoreWebView2WebResourceRequestedEventHandler>(
        view, &ICoreWebView2::add_WebResourceRequested, IID_ICoreWebView2WebResourceRequestedEventHandler,
        [this](ICoreWebView2WebResourceRequestedEventArgs* args) { return on_resource(args); });
    listen<ICoreWebView2ContainsFullScreenElementChangedEventHandler>(
        view, &ICoreWebView2::add_ContainsFullScreenElementChanged,
        IID_ICoreWebView2ContainsFullScreenElementChangedEventHandler,
        [this](IUnknown*) { return on_element_fullscreen(); });
    add_page_request_handlers();
    // One token for both registrations, and it is not kept, so these two handlers last as long as
    // the web view.
    EventRegistrationToken token{};
    // Refused also for a web view that has gone.
    view_->add_NewWindowRequested(
        handler<ICoreWebView2NewWindowRequestedEventHandler>(
            IID_ICoreWebView2NewWindowRequestedEventHandler,
            [this, generation = view_generation_](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                // A request reaching a stale or closed window is still marked handled, so no
                // window opens for it.
                if (generation != view_generation_ || !open_) return args->put_Handled(TRUE);
                return on_new_window(args);
            })
            .get(),
        &token);
    // As the GTK web view does by default: no page gets a permission (camera, microphone, location,
    // notifications) that nobody could grant on a pupil's behalf.
    view_->add_PermissionRequested(handler<ICoreWebView2PermissionRequestedEventHandler>(
                                       IID_ICoreWebView2PermissionRequestedEventHandler,
                                       [](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
                                           return args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
                                       })
                                       .get(),
                                   &token);
    // Every request to the local origin's scheme, from any resource context, goes to on_resource.
    const std::wstring filter = lib::text::to_wide(local_origin_scheme) + L"://*";
    view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);

    ICoreWebView2Controller* controller = controller_.get();
    listen<ICoreWebView2AcceleratorKeyPressedEventHandler>(
        controller, &ICoreWebView2Controller::add_AcceleratorKeyPressed,
        IID_ICoreWebView2AcceleratorKeyPressedEventHandler,
        [this](ICoreWebView2AcceleratorKeyPressedEventArgs* args) { return on_accelerator_key(args); });
    listen<ICoreWebView2FocusChangedEventHandler>(controller, &ICoreWebView2Controller::add_GotFocus,
                                                  IID_ICoreWebView2FocusChangedEventHandler,
                                                  [this](IUnknown*) -> HRESULT {
                                                      // While the prompt is open, the focus goes back to its field.
                                                      if (prompt_ && prompt_->is_open()) {
                                                          // Posted so the focus moves back after the web view
                                                          // has finished taking it. The state is checked again
                                                          // because the window may have closed meanwhile.
                                                          post([this] {
                                                              if (open_ && prompt_ && prompt_->is_open())
                                                                  prompt_->focus();
                                                          });
                                                      }
                                                      return S_OK;
                                                  });
}

void WebWindow::add_scripts(std::function<void(lib::Status)> done) {
    // The global page scripts in every document of every frame, the window's own in the main frame's only; both
    // before the page's scripts, in the order given. Loading waits until every one is in place.
    std::vector<std::wstring> scripts;
    // Global scripts come first, then the window's own ones wrapped by main_frame_script, each
    // list in its given order.
    for (const auto& script : app_.config().page_scripts) scripts.push_back(lib::text::to_wide(script));
    for (const auto& script : parts_.init_scripts) scripts.push_back(lib::text::to_wide(main_frame_script(script)));
    // With no scripts, done runs at once within this call.
    if (scripts.empty()) return done({});
    struct Count {
        std::size_t left;
        bool failed = false;
    };
    // Shared by every callback so done runs at most once: on the first failure, or when the count
    // reaches zero. With three scripts, the successes take it from 3 to 0 and only the last one
    // calls done.
    auto count = std::make_shared<Count>(Count{scripts.size()});
    for (const auto& script : scripts) {
        auto added = handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
            IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
            [count, done](HRESULT result, LPCWSTR) -> HRESULT {
                if (count->failed) return S_OK;
                if (FAILED(result)) {
                    count->failed = true;
                    done(lib::fail(hresult_text("cannot add a page script", result)));
                } else if (--count->left == 0) {
                    done({});
                }
                return S_OK;
            });
        const HRESULT asked = view_->AddScriptToExecuteOnDocumentCreated(script.c_str(), added.get());
        // A synchronous failure stops the remaining registrations. Callbacks of scripts already
        // asked for then see failed and do nothing.
        if (FAILED(asked) && !count->failed) {
            count->failed = true;
            done(lib::fail(hresult_text("cannot add a page script", asked)));
            return;
        }
    }
}

void WebWindow::view_ready() {
    view_ready_ = true;
    {
        TaskString source;
        // The cached address that url() reads from other threads starts from the ready view's
        // source.
        if (SUCCEEDED(view_->get_Source(source.put()))) {
            std::lock_guard lock(source_mutex_);
            source_ = source.utf8();
        }
    }
    // Taken out before running, so the list is empty while work runs. Each item checks again,
    // because an earlier one may close the window or lose the view.
    auto pending = std::exchange(pending_, {});
    for (auto& work : pending) {
        if (open_ && view_ready_) work();
    }
}

// Runs on the loop: at once when the view is ready, queued for view_ready otherwise, and dropped
// when the window is closed.
void WebWindow::when_view(std::function<void()> work) {
    if (!open_) return;
    if (view_ready_) {
        work();
    } else {
        pending_.push_back(std::move(work));
    }
}

void WebWindow::destroy() {
    assert_on_loop();
    if (!window_) return;
    // The window is hidden on its way out: that is no minimising.
    closing_ = true;
    DestroyWindow(window_);
}

lib::Result<std::string> WebWindow::url() const {
    // The copy follows every change on the loop, so no caller has to wait for the loop's turn.
    std::lock_guard lock(source_mutex_);
    if (!open_) return closed_failure();
    return source_;
}

lib::Result<bool> WebWindow::shows_error_page() const {
    // on_loop runs the check on the loop, where error_page_ changes.
    return on_loop([this]() -> lib::Result<bool> {
        if (!open_) return closed_failure();
        return error_page_;
    });
}

// Success means the load was queued, not that it ran; a window that closes before its turn drops
// it.
lib::Status WebWindow::load(std::string url) {
    if (!open_) return closed_failure();
    post([this, url = std::move(url)] { when_view([this, url] { load_own(local_origin_address(url), false); }); });
    return {};
}

lib::Status WebWindow::replace(std::string url) {
    if (!open_) return closed_failure();
    post([this, url = std::move(url)] { when_view([this, url] { load_own(local_origin_address(url), true); }); });
    return {};
}

lib::Status WebWindow::end_web_process() {
    if (!open_) return closed_failure();
    post([this] {
        when_view([this] {
            // Ends the renderer; ProcessFailed follows.
            view_->CallDevToolsProtocolMethod(L"Page.crash", L"{}", nullptr);
        });
    });
    return {};
}

// The script runs in the current document, and its result is not collected.
lib::Status WebWindow::eval(std::string script) {
    if (!open_) return closed_failure();
    post([this, script = std::move(script)] {
        when_view([this, script] { view_->ExecuteScript(lib::text::to_wide(script).c_str(), nullptr); });
    });
    return {};
}

lib::Result<bool> WebWindow::is_fullscreen() const {
    return on_loop([this]() -> lib::Result<bool> {
        if (!open_) return closed_failure();
        return fullscreen_;
    });
}

lib::Status WebWindow::set_fullscreen(bool on) {
    return window_work([this, on]() -> lib::Status {
        if (!open_) return closed_failure();
        // Also over a page's element full screen: what the window keeps once it ends.
        keep_fullscreen_ = on;
        if (on) {
            enter_fullscreen();
        } else {
            leave_fullscreen();
        }
        return {};
    });
}

void WebWindow::enter_fullscreen() {
    // Entering twice would overwrite the saved framed style and placement with the full-screen
    // ones, so a second call does nothing.
    if (fullscreen_) return;
    framed_style_ = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
    framed_placement_.length = sizeof framed_placement_;
    GetWindowPlacement(window_, &framed_placement_);
    // A window made full screen before it was first shown comes back shown.
    if (framed_placement_.showCmd != SW_SHOWMAXIMIZED) framed_placement_.showCmd = SW_SHOWNORMAL;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // Without monitor information nothing changes, though the placement has already been saved.
    if (!GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    fullscreen_ = true;
    SetWindowLongPtrW(window_, GWL_STYLE, static_cast<LONG_PTR>(fullscreen_style(framed_style_)));
    const Placement place = covering(monitor.rcMonitor);
    // Applies the full-screen style and the monitor's rectangle, on top; SWP_FRAMECHANGED makes
    // the new style take effect.
    SetWindowPos(window_, HWND_TOP, place.x, place.y, place.width, place.height, SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

void WebWindow::leave_fullscreen() {
    if (!fullscreen_) return;
    fullscreen_ = false;
    SetWindowLongPtrW(window_, GWL_STYLE, static_cast<LONG_PTR>(framed_style_));
    // The placement is restored only when one was saved.
    if (framed_placement_.length != 0) SetWindowPlacement(window_, &framed_placement_);
    // Makes Windows recompute the frame for the restored style without moving or resizing again.
    SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

lib::Status WebWindow::unminimize() {
    return window_work([this]() -> lib::Status {
        if (!open_) return closed_failure();
        if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
        // A pinned window is also moved onto the desktop now in view.
        if (pinned_) move_to_current_desktop();
        return {};
    });
}

// Restores and shows the window before asking for the foreground.
lib::Status WebWindow::set_focus() {
    return window_work([this]() -> lib::Status {
        if (!open_) return closed_failure();
        if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
        if (!IsWindowVisible(window_)) ShowWindow(window_, SW_SHOW);
        // If this succeeds, none of the input joining below is needed.
        if (SetForegroundWindow(window_)) return {};
        // The system lets a process take the foreground only in some cases (a second start hands the right over);
        // joined to the foreground window's input, it may.
        HWND foreground = GetForegroundWindow();
        const DWORD their_thread = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
        const DWORD our_thread = GetCurrentThreadId();
        // Joins only to another thread's foreground window, and the join is undone right after,
        // whether or not the window came forward. The call reports success either way.
        const bool joined =
            their_thread != 0 && their_thread != our_thread && AttachThreadInput(our_thread, their_thread, TRUE);
        BringWindowToTop(window_);
        SetForegroundWindow(window_);
        if (joined) AttachThreadInput(our_thread, their_thread, FALSE);
        return {};
    });
}

lib::Status WebWindow::focus_webview() {
    return window_work([this]() -> lib::Status {
        if (!open_) return closed_failure();
        // The prompt keeps the focus while it is open.
        if (prompt_ && prompt_->is_open()) return {};
        // Only a ready web view takes the focus; before that the call does nothing.
        if (controller_ && view_ready_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
        return {};
    });
}

lib::Status WebWindow::set_exit_bar(std::optional<ExitBar> bar) {
    if (!open_) return closed_failure();
    // Applied on the loop; a window closed by then drops it.
    post([this, bar = std::move(bar)]() mutable {
        if (!open_ || !exit_bar_) return;
        exit_bar_->set(std::move(bar));
        // The prompt covers the bar.
        if (prompt_) prompt_->layout();
    });
    return {};
}

lib::Status WebWindow::show_exit_bar_hint() {
    if (!open_) return closed_failure();
    post([this] {
        if (open_ && exit_bar_) exit_bar_->show_hint();
    });
    return {};
}

// Windows has no window on every desktop for a program to make: a pinned window follows the desktop in view.
lib::Status WebWindow::set_on_all_desktops(bool on) {
    if (!open_) return closed_failure();
    // On the loop it pins at once; from elsewhere it is posted and skipped if the window closes
    // first.
    if (on_loop_thread()) {
        pin(on);
    } else {
        post([this, on] {
            if (open_) pin(on);
        });
    }
    return {};
}

lib::Status WebWindow::ask_password(PasswordPrompt prompt) {
    if (!open_) return closed_failure();
    // Inside the key handler the browser waits for it, so the prompt opens after the handler
    // returns. If the window closes first, the prompt's closed callback still runs.
    if (on_loop_thread() && in_key_event_) {
        post([this, prompt = std::move(prompt)]() mutable {
            if (!open_) {
                if (prompt.closed) prompt.closed();
                return;
            }
            (void)ask_password(std::move(prompt));
        });
        return {};
    }
    // Opening happens on the loop; the lambda reports false when the window or its prompt is gone.
    show_prompt_on_loop(on_loop_thread, post, std::move(prompt), [this](PasswordPrompt& shown) {
        if (!open_ || !prompt_) return false;
        prompt_->open(std::move(shown));
        return true;
    });
    return {};
}

lib::Status WebWindow::on_window_event(std::function<void(WindowEvent&)> hook) {
    hooks_.add(std::move(hook));
    return {};
}

void WebWindow::resize_view() {
    if (!controller_) return;
    RECT area{};
    GetClientRect(window_, &area);
    // The web view fills the whole client area, and the bar and prompt are laid out over it.
    controller_->put_Bounds(area);
}

// Without a key hook no key is taken.
bool WebWindow::ask_key(const KeyPress& press) { return parts_.key && parts_.key(*this, press); }

bool WebWindow::filter_key(MSG& message) {
    // While the prompt is open every key belongs to it.
    if (prompt_ && prompt_->is_open()) return prompt_->on_key(message);
    // Only key presses are offered, system keys with Alt held included; releases and characters
    // pass through.
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
    // Keys for the web view's windows reach the hook through AcceleratorKeyPressed; here only the window's own.
    if (message.hwnd != window_) return false;
    // Bits 16 to 23 of lParam hold the scan code and bit 24 the extended-key flag.
    const auto scan = static_cast<unsigned>((message.lParam >> 16) & 0xFF);
    const bool extended = ((message.lParam >> 24) & 1) != 0;
    // A key the hook takes reaches nothing else; Alt+F4 that it leaves closes the window the ordinary way.
    return ask_key(key_press(scan, extended));
}

LRESULT CALLBACK WebWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        // CreateWindowExW passed this as its creation parameter; keeping it in the user data lets
        // later messages find the object.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<WebWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages before WM_NCCREATE, and any after WM_DESTROY clears the user data, get default
    // handling.
    if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    // Messages arrive before CreateWindowExW returns, so window_ is set from the first one.
    if (self->window_ == nullptr) self->window_ = window;
    return self->handle_message(message, wparam, lparam);
}

void WebWindow::emit_minimized_later() {
    // Posted so the event reports the state after the message; a window that destroy is closing
    // sends no Minimized.
    post([this] {
        if (open_ && !closing_) emit(WindowEvent::Kind::Minimized);
    });
}

LRESULT WebWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    HWND window = window_;
    // hold_window may consume a message before anything below sees it.
    if (hold_window(message, wparam, lparam)) return 0;
    switch (message) {
        case WM_CLOSE: {
            CloseRequest request;
            // An unclosable window's request starts prevented. The event's handlers see it either
            // way, and only an unprevented request destroys the window.
            if (!parts_.options.closable) request.prevent();
            WindowEvent event{WindowEvent::Kind::CloseRequested, &request};
            emit(event);
            if (!request.prevented()) destroy();
            return 0;
        }
        case WM_DESTROY: {
            // open_ goes false and the generation moves first, so callbacks that fire while the
            // controller closes find a closed window and do nothing.
            open_ = false;
            ++view_generation_;
            // Its controls go with the window; an open prompt ends with it.
            if (prompt_) prompt_->window_ended();
            prompt_.reset();
            exit_bar_.reset();
            // Closed explicitly before the references are released.
            if (controller_) controller_->Close();
            controller_.reset();
            view_.reset();
            environment_.reset();
            // Work queued for the view is dropped, as no view will become ready.
            pending_.clear();
            emit(WindowEvent::Kind::Destroyed);
            // Cleared so later messages for this handle no longer reach the object.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            window_ = nullptr;
            // The app hears of the closing last, after the window's own Destroyed event.
            app_.window_closed(parts_.options.label);
            return 0;
        }
        case WM_SIZE:
            // Minimising is reported later. Any other size change refits the view, then the bar
            // and the prompt, so the controls stay above the view.
            if (wparam == SIZE_MINIMIZED) {
                emit_minimized_later();
            } else {
                resize_view();
                if (exit_bar_) exit_bar_->layout();
                if (prompt_) prompt_->layout();
            }
            break;
        case WM_SHOWWINDOW:
            // Hiding counts as minimising, except while destroy is closing the window.
            if (wparam == FALSE) emit_minimized_later();
            break;
        case WM_MOVE:
        case WM_MOVING:
            // Tells the web view that its window moved, so the popups it shows follow.
            if (controller_) controller_->NotifyParentWindowPositionChanged();
            break;
        case WM_ACTIVATE:
            // Activation changes reach the hooks only while the window is open.
            if (open_) emit(LOWORD(wparam) == WA_INACTIVE ? WindowEvent::Kind::Unfocused : WindowEvent::Kind::Focused);
            break;
        case WM_SETFOCUS:
            // The window's own focus goes on to the prompt's field or the web view.
            if (prompt_ && prompt_->is_open()) {
                prompt_->focus();
            } else if (controller_ && view_ready_) {
                controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
            }
            // Handled here in full; the default handling does not run.
            return 0;
        case WM_GETMINMAXINFO: {
            const WindowOptions& o = parts_.options;
            // No limits apply in full screen, or when the options give none; the default size
            // limits hold.
            if (fullscreen_ || (!o.min_width && !o.min_height && !o.max_width && !o.max_height)) break;
            auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
            const UINT dpi = GetDpiForWindow(window);
            // Turns a logical inner size into the outer size for the window's present style, as
            // create_window does.
            auto outer = [&](double width, double height) {
                RECT frame{0, 0, scaled(width, dpi), scaled(height, dpi)};
                AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                                         static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)), dpi);
                return POINT{frame.right - frame.left, frame.bottom - frame.top};
            };
            // Only the given sides are set: with only min_width 400, outer(400, 0) is computed and
            // only its width is used.
            if (o.min_width || o.min_height) {
                const POINT size = outer(o.min_width.value_or(0), o.min_height.value_or(0));
                if (o.min_width) info->ptMinTrackSize.x = size.x;
                if (o.min_height) info->ptMinTrackSize.y = size.y;
            }
            if (o.max_width || o.max_height) {
                const POINT size = outer(o.max_width.value_or(0), o.max_height.value_or(0));
                if (o.max_width) info->ptMaxTrackSize.x = size.x;
                if (o.max_height) info->ptMaxTrackSize.y = size.y;
            }
            return 0;
        }
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            // Takes the rectangle Windows suggests for the new DPI.
            SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

HRESULT WebWindow::on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args, bool in_frame) {
    // by_app marks a main-frame navigation to exactly the address own_load_ holds, so the
    // navigation rule can tell the app's own loads from the page's.
    Navigation navigation{uri_of(args), false, in_frame};
    navigation.by_app = !in_frame && own_load_ && *own_load_ == navigation.url;
    // With no navigation rule everything is allowed; a refused navigation is cancelled, in a frame
    // as in the main frame.
    const bool allowed = !parts_.navigation || parts_.navigation(navigation);
    if (!allowed) return args->put_Cancel(TRUE);
    // Frame navigations stop here: they change neither the dialog lock nor the load events.
    if (in_frame) return S_OK;
    // The lock as it is now, for the document to come.
    refuse_page_dialogs(!parts_.allows(PageRequest::FileChooser));
    UINT64 id = 0;
    args->get_NavigationId(&id);
    // A redirect goes on with the load that started already.
    BOOL redirected = FALSE;
    args->get_IsRedirected(&redirected);
    // started_ holds the ids of started main-frame navigations. Navigation 7 starts, is inserted
    // and reported; its redirect, still id 7, returns here without a second Started.
    if (redirected && started_.count(id)) return S_OK;
    started_.insert(id);
    if (parts_.page_load) parts_.page_load(*this, PageLoad{PageLoad::Kind::Started, navigation.url});
    return S_OK;
}

HRESULT WebWindow::on_content_loading(ICoreWebView2ContentLoadingEventArgs* args) {
    // A new document of the main frame: the calls of the one before get no reply.
    ++document_;
    // The app's own load is over once a new document begins.
    own_load_.reset();
    BOOL error_page = FALSE;
    args->get_IsErrorPage(&error_page);
    // error_page_ follows whether the new document is the runtime's error page.
    error_page_ = error_page != FALSE;
    return S_OK;
}

HRESULT WebWindow::on_source_changed() {
    TaskString source;
    if (FAILED(view_->get_Source(source.put()))) return S_OK;
    std::lock_guard lock(source_mutex_);
    source_ = source.utf8();
    return S_OK;
}

HRESULT WebWindow::on_navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args) {
    BOOL success = TRUE;
    args->get_IsSuccess(&success);
    COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    args->get_WebErrorStatus(&status);
    UINT64 id = 0;
    args->get_NavigationId(&id);
    // Any completion shows that the renderer answers again.
    responsive_again();
    // Only a navigation that started (the hook let it) can end in the error page; one cancelled or replaced by
    // the next one shows none.
    if (started_.erase(id) == 0) return S_OK;
    // A cancelled navigation leaves error_page_ as it was. Any other failure marks the error page
    // and ends the app's own load.
    if (!success && status != COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED) {
        error_page_ = true;
        own_load_.reset();
    } else if (success) {
        error_page_ = false;
    }
    // Finished reports the address now shown, which after redirects may differ from the one
    // Started reported.
    if (!parts_.page_load) return S_OK;
    TaskString source;
    view_->get_Source(source.put());
    parts_.page_load(*this, PageLoad{PageLoad::Kind::Finished, source.utf8()});
    return S_OK;
}

void WebWindow::responsive_again() {
    // Responsive is emitted only after Unresponsive was.
    if (!unresponsive_) return;
    unresponsive_ = false;
    emit(WindowEvent::Kind::WebProcessResponsive);
}

// Any page message shows the renderer is alive.
HRESULT WebWindow::on_web_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
    responsive_again();
    const RunConfig& config = app_.config();
    if (!config.on_page_call) return S_OK;
    std::optional<std::string> text;
    {
        TaskString string;
        if (SUCCEEDED(args->TryGetWebMessageAsString(string.put()))) {
            // Measured before it is converted or parsed.
            if (string.view().size() > page_call_limit) return refuse_oversized_message(string.view());
            text = string.utf8();
        }
    }
    // A message that is not a string reaches the parser as no text.
    PageMessage message = parse_page_message(text);
    PageCall call;
    call.command = std::move(message.command);
    call.args = std::move(message.args);
    call.raw_payload = message.raw;
    // The key as the page sent it: the access check drops a call with a wrong one, and says so.
    call.invoke_key = std::move(message.invoke_key);
    // The document that called, as the web view names it: a page cannot rewrite it.
    {
        TaskString source;
        if (SUCCEEDED(args->get_Source(source.put()))) call.page_url = source.utf8();
    }
    call.window_label = parts_.options.label;
    // One web view per window, so both labels are the window's.
    call.webview_label = parts_.options.label;
    // Only a call with an id gets a reply.
    if (!message.id.is_null()) call.reply = page_reply(message.id);
    config.on_page_call(app_, std::move(call));
    return S_OK;
}

Reply WebWindow::page_reply(Json id) {
    // Captured now, so a reply sent after the web view was replaced or the page moved to another
    // document is dropped.
    const unsigned generation = view_generation_;
    const unsigned document = document_;
    auto send = [this, generation, document, id = std::move(id)](bool ok, const std::string& json) {
        // Not to a later document, nor to another web view.
        if (!open_ || !view_ || generation != view_generation_ || document != document_) return;
        view_->PostWebMessageAsString(lib::text::to_wide(page_reply_text(id, ok, json)).c_str());
    };
    return Reply([send](bool ok, std::string json) {
        // A command answered at once replies here on the loop.
        if (on_loop_thread()) {
            send(ok, json);
            return;
        }
        // From any other thread the reply is posted to the loop, where the web view is used.
        post([send, ok, json = std::move(json)] { send(ok, json); });
    });
}

HRESULT WebWindow::refuse_oversized_message(std::wstring_view text) {
    // With no id found in the text, nothing is answered.
    Json id = oversized_message_id(text);
    if (!id.is_null()) page_reply(std::move(id)).fail(std::string(page_call_too_large));
    return S_OK;
}

HRESULT WebWindow::on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) {
    Navigation navigation{uri_of(args), false, false};
    // The navigation rule still sees the address, but its answer is ignored.
    if (parts_.navigation) (void)parts_.navigation(navigation);
    // The client has one window: a request for a new one is always refused, and nothing opens.
    return args->put_Handled(TRUE);
}

HRESULT WebWindow::on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
    if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
    switch (kind) {
        case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
            // Whatever was shown went with the process, and the web view with it: a new one takes its place
            // (after this event), and loads asked for meanwhile wait for it.
            error_page_ = false;
            unresponsive_ = false;
            // view_ready_ false makes when_view queue work until the new web view is ready. The
            // new generation makes the dead view's callbacks return without effect.
            view_ready_ = false;
            started_.clear();
            ++view_generation_;
            emit(WindowEvent::Kind::WebProcessEnded);
            post([this] {
                if (open_) recreate_web_view();
            });
            break;
        case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
            // Only the renderer went: the web view stays and can load again, so nothing is
            // recreated.
            error_page_ = false;
            unresponsive_ = false;
            emit(WindowEvent::Kind::WebProcessEnded);
            break;
        case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
            // Reported once, until responsive_again clears it on the next completed navigation or
            // page message.
            if (!unresponsive_) {
                unresponsive_ = true;
                emit(WindowEvent::Kind::WebProcessUnresponsive);
            }
            break;
        default:
            // A frame's renderer, the GPU or a utility process: the main frame's page lives on.
            break;
    }
    return S_OK;
}

HRESULT WebWindow::on_resource(ICoreWebView2WebResourceRequestedEventArgs* args) {
    Com<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.put())) || !request) return S_OK;
    std::string uri;
    {
        TaskString text;
        if (SUCCEEDED(request->get_Uri(text.put()))) uri = text.utf8();
    }
    // Anything not answered below is a 404: an address local_request does not accept, or a config
    // with no stored files.
    LocalResponse answer{404, "Not Found", "text/plain; charset=utf-8", "Not Found"};
    if (auto local = local_request(uri); local && app_.config().stored_files) {
        answer = serve_local_origin(*app_.config().stored_files, local->host, local->path);
    }
    // SHCreateMemStream copies the body into the new stream.
    Com<IStream> body = Com<IStream>::adopt(
        SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.body.data()), static_cast<UINT>(answer.body.size())));
    const std::wstring headers = L"Content-Type: " + lib::text::to_wide(answer.content_type);
    Com<ICoreWebView2WebResourceResponse> response;
    if (FAILED(environment_->CreateWebResourceResponse(
            body.get(), answer.status, lib::text::to_wide(answer.reason).c_str(), headers.c_str(), response.put()))) {
        // When no response can be made, the request goes on without one.
        return S_OK;
    }
    // The runtime gets this response in place of a network request.
    return args->put_Response(response.get());
}

HRESULT WebWindow::on_accelerator_key(ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
    COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP;
    args->get_KeyEventKind(&kind);
    // While the prompt is open every key belongs to it: none reaches the page, and the field takes the focus.
    if (prompt_ && prompt_->is_open()) {
        prompt_->focus();
        return args->put_Handled(TRUE);
    }
    // Only key-downs, system ones included, are offered to the hook.
    if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN) {
        return S_OK;
    }
    COREWEBVIEW2_PHYSICAL_KEY_STATUS status{};
    unsigned scan = 0;
    bool extended = false;
    if (SUCCEEDED(args->get_PhysicalKeyStatus(&status))) {
        scan = status.ScanCode;
        extended = status.IsExtendedKey != FALSE;
    }
    // With no scan code from the physical status, the virtual key is mapped to one.
    if (scan == 0) {
        UINT key = 0;
        args->get_VirtualKey(&key);
        scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    }
    // The hook decides at once; what it does waits until this handler has returned (window_work), as the
    // browser process waits for the handler and the work sends messages to the browser's windows.
    in_key_event_ = true;
    const bool taken = ask_key(key_press(scan, extended));
    in_key_event_ = false;
    if (taken) return args->put_Handled(TRUE);
    return S_OK;
}

HRESULT WebWindow::on_element_fullscreen() {
    BOOL element = FALSE;
    view_->get_ContainsFullScreenElement(&element);
    // A page's video going full screen in a framed window sets keep_fullscreen_ false and enters
    // full screen; when it ends the window leaves full screen. A window already full screen keeps
    // true, entering does nothing, and it stays full screen afterwards.
    if (element) {
        // The window goes full screen for the element and remembers whether it was before.
        keep_fullscreen_ = fullscreen_;
        enter_fullscreen();
    } else if (!keep_fullscreen_) {
        leave_fullscreen();
    }
    return S_OK;
}

}  // namespace shell::webview2
