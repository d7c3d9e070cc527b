/*
 * Parses one JSON command line and runs the matching control action against the fake runtime's
 * session. Actions raise web view events, change the host's window, send real input, or report
 * state. run_command checks for an object with a "do" name, builds a Reply keyed by the command's
 * id, and looks the name up in the commands table. Each handler checks its fields and then fails
 * the reply or answers it; event handlers give the web view a callback that answers with its
 * result. host_window remembers the last root window, so window commands keep working after the
 * browser exits.
 */
#include "tests/support/webview2_fake/commands.hpp"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "tests/support/webview2_fake/control_channel.hpp"
#include "tests/support/webview2_fake/controller.hpp"
#include "tests/support/webview2_fake/environment.hpp"
#include "tests/support/webview2_fake/web_view.hpp"

namespace fake_webview2 {

namespace {

using channel::Reply;
using nlohmann::json;

// A missing field and a non-string field both give nullopt, so a wrong type reads as missing.
std::optional<std::string> text_field(const json& command, const char* name) {
    const auto found = command.find(name);
    if (found == command.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// A missing or non-boolean field yields otherwise: {"redirected": 1} counts as false.
bool flag_field(const json& command, const char* name, bool otherwise) {
    const auto found = command.find(name);
    return found != command.end() && found->is_boolean() ? found->get<bool>() : otherwise;
}

// Only JSON integers count; 3.0 or "3" gives nullopt.
std::optional<std::int64_t> number_field(const json& command, const char* name) {
    const auto found = command.find(name);
    if (found == command.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<std::int64_t>();
}

// The handle as a plain number, so it can be written into JSON.
std::uintptr_t handle_number(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }

std::string window_text(HWND window) {
    // The buffer holds the reported length plus the null, and is then cut to the count
    // GetWindowTextW actually copied, which leaves out the null.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return utf8(text);
}

std::string class_name(HWND window) {
    // A null window, such as when nothing has focus, gives an empty class name.
    if (window == nullptr) return {};
    wchar_t name[256];
    const int length = GetClassNameW(window, name, 256);
    // A zero length from GetClassNameW means failure and yields an empty name.
    return utf8(std::wstring_view(name, length > 0 ? static_cast<std::size_t>(length) : 0));
}

json window_json(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    // A top-level window's GA_PARENT ancestor is the desktop, so its parent is reported as 0.
    return {{"hwnd", handle_number(window)},
            {"class", class_name(window)},
            {"title", window_text(window)},
            {"visible", IsWindowVisible(window) != FALSE},
            {"rect", rect_json(rect)},
            {"parent",
             handle_number(GetAncestor(window, GA_PARENT) == GetDesktopWindow() ? nullptr
                                                                                : GetAncestor(window, GA_PARENT))}};
}

// The host's top-level window, which holds the web view; the last one known while no controller is usable
// (the browser process gone, a new one not made yet).
HWND host_window() {
    // Kept across calls so that the host's window can still be found while session().controller is
    // empty.
    static HWND last = nullptr;
    const auto& controller = session().controller;
    // last is refreshed only while the controller's parent is a live window; GA_ROOT climbs from
    // that parent to its top-level window.
    if (controller && IsWindow(controller->parent())) last = GetAncestor(controller->parent(), GA_ROOT);
    // A remembered window that has since been destroyed gives null, not a stale handle.
    return IsWindow(last) ? last : nullptr;
}

// Fails the reply itself when no web view exists, so callers only return on null.
WebView* web_view_or_fail(const Reply& reply) {
    WebView* view = session().web_view.get();
    if (view == nullptr) reply.fail("no web view");
    return view;
}

void navigate(const json& command, const Reply& reply) {
    const auto url = text_field(command, "url");
    if (!url) return reply.fail("navigate needs a url");
    Navigation navigation;
    navigation.url = wide(*url);
    // Unless the command says otherwise, a navigation is user-initiated, not redirected and in the
    // main frame.
    navigation.user_initiated = flag_field(command, "user_initiated", true);
    navigation.redirected = flag_field(command, "redirected", false);
    navigation.in_frame = flag_field(command, "in_frame", false);
    // fail names a web error status for the navigation to end with; an unknown name fails the
    // command before anything is navigated.
    if (const auto fail = text_field(command, "fail")) {
        navigation.failure = web_error_status_named(*fail);
        if (!navigation.failure) return reply.fail("no such web error status: " + *fail);
    }
    WebView* view = web_view_or_fail(reply);
    if (view) view->navigate(std::move(navigation), [reply](json answer) { reply.ok(std::move(answer)); });
}

void web_message(const json& command, const Reply& reply) {
    std::optional<std::wstring> text;
    std::string message_json;
    if (const auto given = text_field(command, "text")) {
        text = wide(*given);
        // The text is JSON-encoded as a string, with invalid UTF-8 replaced rather than thrown on,
        // so the text hi gives a message JSON of "hi" with its quotes.
        message_json = json(*given).dump(-1, ' ', false, json::error_handler_t::replace);
    } else if (command.contains("json")) {
        const json& value = command["json"];
        // With "json", text is set only when the value is a string, so an object or a number
        // reaches the view as JSON alone.
        if (value.is_string()) text = wide(value.get<std::string>());
        message_json = value.dump(-1, ' ', false, json::error_handler_t::replace);
    } else {
        return reply.fail("web_message needs a text or a json");
    }
    std::optional<std::wstring> source;
    if (const auto given = text_field(command, "source")) source = wide(*given);
    WebView* view = web_view_or_fail(reply);
    // delivered is what receive_message returns for this message.
    if (view) reply.ok({{"delivered", view->receive_message(std::move(text), wide(message_json), std::move(source))}});
}

void resource(const json& command, const Reply& reply) {
    const auto url = text_field(command, "url");
    if (!url) return reply.fail("resource needs a url");
    // The context defaults to DOCUMENT and the method, below, to GET.
    const auto context_name = text_field(command, "context").value_or("DOCUMENT");
    const auto context = resource_context_named(context_name);
    if (!context) return reply.fail("no such resource context: " + context_name);
    WebView* view = web_view_or_fail(reply);
    if (view) {
        view->request_resource(wide(*url), wide(text_field(command, "method").value_or("GET")), *context,
                               [reply](json answer) { reply.ok(std::move(answer)); });
    }
}

void new_window(const json& command, const Reply& reply) {
    const auto url = text_field(command, "url");
    if (!url) return reply.fail("new_window needs a url");
    WebView* view = web_view_or_fail(reply);
    if (view) {
        view->request_new_window(wide(*url), flag_field(command, "user_initiated", true),
                                 [reply](json answer) { reply.ok(std::move(answer)); });
    }
}

void process_failed(const json& command, const Reply& reply) {
    const auto name = text_field(command, "kind").value_or("");
    const auto kind = process_failed_kind_named(name);
    if (!kind) return reply.fail("no such process failure kind: " + name);
    // A counted Ref keeps the view alive through fail_process even after session() is replaced
    // below.
    const Ref<WebView> view = web_view_or_fail(reply);
    if (!view) return;
    if (*kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
        // The browser takes its window and every object along; the host must make new ones.
        if (session().controller) session().controller->browser_exited();
        // The controller hears of the exit first, then the view raises its event, and only then is
        // the session replaced by an empty one that drops both. host_window still remembers the
        // last root window.
        view->fail_process(*kind);
        session() = Session{};
    } else {
        view->fail_process(*kind);
    }
    reply.ok();
}

void permission_requested(const json& command, const Reply& reply) {
    const auto name = text_field(command, "kind").value_or("");
    const auto kind = permission_kind_named(name);
    if (!kind) return reply.fail("no such permission kind: " + name);
    WebView* view = web_view_or_fail(reply);
    if (!view) return;
    // Without a url, the request is for the page the view currently shows.
    const std::wstring url = text_field(command, "url") ? wide(*text_field(command, "url")) : view->source();
    view->request_permission(url, *kind, flag_field(command, "user_initiated", true),
                             [reply](json answer) { reply.ok(std::move(answer)); });
}

// Where the runtime saves a download by default: the user's Downloads folder, under the URL's last segment.
std::wstring default_download_path(const std::wstring& url) {
    std::wstring name = url.substr(0, url.find_first_of(L"?#"));
    name = name.substr(name.find_last_of(L'/') + 1);
    if (name.empty() || name.find(L':') != std::wstring::npos) name = L"download";
    wchar_t profile[MAX_PATH] = L"C:\\";
    GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
    return std::wstring(profile) + L"\\Downloads\\" + name;
}

void download(const json& command, const Reply& reply) {
    const auto url = text_field(command, "url");
    if (!url) return reply.fail("download needs a url");
    WebView* view = web_view_or_fail(reply);
    if (!view) return;
    const auto path = text_field(command, "path");
    // A given path overrides the default one, and the content defaults to empty.
    view->start_download(wide(*url), path ? wide(*path) : default_download_path(wide(*url)),
                         text_field(command, "content").value_or(""),
                         [reply](json answer) { reply.ok(std::move(answer)); });
}

void authentication(const json& command, const Reply& reply) {
    WebView* view = web_view_or_fail(reply);
    if (!view) return;
    const std::wstring url = text_field(command, "url") ? wide(*text_field(command, "url")) : view->source();
    // The challenge defaults to Basic with an empty realm.
    view->request_authentication(url, wide(text_field(command, "challenge").value_or("Basic realm=\"\"")),
                                 [reply](json answer) { reply.ok(std::move(answer)); });
}

void save_as(const json& command, const Reply& reply) {
    WebView* view = web_view_or_fail(reply);
    if (!view) return;
    wchar_t profile[MAX_PATH] = L"C:\\";
    GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
    const auto path = text_field(command, "path");
    // The MIME type defaults to text/html and the path to page.html in the profile's Downloads
    // folder.
    view->show_save_as(wide(text_field(command, "mime_type").value_or("text/html")),
                       path ? wide(*path) : std::wstring(profile) + L"\\Downloads\\page.html",
                       [reply](json answer) { reply.ok(std::move(answer)); });
}

void external_scheme(const json& command, const Reply& reply) {
    const auto url = text_field(command, "url");
    if (!url) return reply.fail("external_scheme needs a url");
    WebView* view = web_view_or_fail(reply);
    if (!view) return;
    // Without an origin, the view's current source is used.
    const std::wstring origin = text_field(command, "origin") ? wide(*text_field(command, "origin")) : view->source();
    view->launch_external_scheme(wide(*url), origin, flag_field(command, "user_initiated", true),
                                 [reply](json answer) { reply.ok(std::move(answer)); });
}

void pdf(const json&, const Reply& reply) {
    WebView* view = web_view_or_fail(reply);
    if (view) reply.ok({{"toolbar", view->pdf_toolbar()}});
}

void script_dialog(const json& command, const Reply& reply) {
    // The kind defaults to ALERT; the message and default text default to empty.
    const auto name = text_field(command, "kind").value_or("ALERT");
    const auto kind = script_dialog_kind_named(name);
    if (!kind) return reply.fail("no such script dialog kind: " + name);
    WebView* view = web_view_or_fail(reply);
    if (!view) return;
    view->open_script_dialog(*kind, wide(text_field(command, "message").value_or("")),
                             wide(text_field(command, "default_text").value_or("")),
                             [reply](json answer) { reply.ok(std::move(answer)); });
}

void full_screen(const json& command, const Reply& reply) {
    const auto found = command.find("value");
    // The value must be a JSON boolean; 1 or "true" fails the command.
    if (found == command.end() || !found->is_boolean()) return reply.fail("full_screen needs a boolean value");
    WebView* view = web_view_or_fail(reply);
    if (!view) return;
    view->set_full_screen_element(found->get<bool>());
    reply.ok();
}

void window_close_requested(const json&, const Reply& reply) {
    WebView* view = web_view_or_fail(reply);
    if (!view) return;
    view->request_window_close();
    reply.ok();
}

// Any other name gives nullopt, which fails the command.
std::optional<COREWEBVIEW2_KEY_EVENT_KIND> key_event_kind_named(std::string_view name) {
    if (name == "KEY_DOWN") return COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
    if (name == "KEY_UP") return COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP;
    if (name == "SYSTEM_KEY_DOWN") return COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN;
    if (name == "SYSTEM_KEY_UP") return COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP;
    return std::nullopt;
}

void set_key(BYTE (&state)[256], std::initializer_list<int> keys, bool down) {
    // 0x80 is the high bit that GetKeyState reports for a key that is down. Both the generic code
    // and the left-hand code are set, so either check sees the key.
    for (const int key : keys) state[key] = down ? 0x80 : 0;
}

void accelerator_key(const json& command, const Reply& reply) {
    const auto virtual_key = number_field(command, "vk");
    // vk must lie in 1..0xfe; 0, a negative or a larger number fails.
    if (!virtual_key || *virtual_key <= 0 || *virtual_key > 0xfe) return reply.fail("accelerator_key needs a vk");
    const auto kind_name = text_field(command, "kind").value_or("KEY_DOWN");
    const auto kind = key_event_kind_named(kind_name);
    if (!kind) return reply.fail("no such key event kind: " + kind_name);
    if (!session().controller) return reply.fail("no controller");
    const auto vk = static_cast<UINT>(*virtual_key);
    // Without a scan code, the one the keyboard layout maps vk to is used.
    const auto scan = static_cast<UINT>(number_field(command, "scan").value_or(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)));
    const bool alt = flag_field(command, "alt", false);
    const bool up = *kind == COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP || *kind == COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP;
    // As the keyboard message would carry it: one repeat, the scan code, the extended-key flag, Alt as the context,
    // and for a release the previous state and the transition.
    UINT32 lparam = 1 | ((scan & 0xff) << 16);
    // Bit 24 marks an extended key.
    if (flag_field(command, "extended", false)) lparam |= 1u << 24;
    // Bit 29 is the context code, set when Alt is held.
    if (alt) lparam |= 1u << 29;
    // Bits 30 and 31 are the previous state and the transition: a KEY_UP with scan 0x1e and no
    // other flags gives 0xC01E0001.
    if (up) lparam |= (1u << 30) | (1u << 31);
    // The host reads the modifiers with GetKeyState while it handles the event.
    BYTE before[256];
    // The real state is saved so it can be restored after the event; during is a copy with only
    // the modifiers overridden.
    GetKeyboardState(before);
    BYTE during[256];
    std::copy(std::begin(before), std::end(before), std::begin(during));
    set_key(during, {VK_CONTROL, VK_LCONTROL}, flag_field(command, "ctrl", false));
    set_key(during, {VK_SHIFT, VK_LSHIFT}, flag_field(command, "shift", false));
    set_key(during, {VK_MENU, VK_LMENU}, alt);
    // SetKeyboardState sets this thread's key state, which GetKeyState on this thread then reads.
    SetKeyboardState(during);
    // What the host's handlers changed of its window before they returned (its place, style or children shown),
    // which the runtime would wait for.
    const HWND window = host_window();
    // Snapshots the window's rect, its style and the classes of its visible child windows; a null
    // window gives zeros and an empty list.
    const auto look = [window] {
        RECT rect{};
        if (window) GetWindowRect(window, &rect);
        nlohmann::json shown = nlohmann::json::array();
        if (window) {
            EnumChildWindows(
                window,
                [](HWND child, LPARAM list) {
                    // Each visible descendant's class name goes into the list passed through the
                    // LPARAM, and TRUE keeps the enumeration going.
                    if (IsWindowVisible(child)) reinterpret_cast<nlohmann::json*>(list)->push_back(class_name(child));
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&shown));
        }
        return nlohmann::json{{"rect", {rect.left, rect.top, rect.right, rect.bottom}},
                              {"style", window ? GetWindowLongPtrW(window, GWL_STYLE) : 0},
                              {"shown", shown}};
    };
    const nlohmann::json ahead = look();
    // The accelerator event is raised synchronously, so look() right after it sees what the
    // handlers changed.
    const bool handled = session().controller->raise_accelerator_key(*kind, vk, static_cast<INT>(lparam));
    // The snapshots are compared as JSON, so any difference in rect, style, or the shown classes
    // or their order counts as a change.
    const bool changed = look() != ahead;
    // The saved key state comes back before the reply, so the overridden modifiers last only for
    // this event.
    SetKeyboardState(before);
    reply.ok({{"handled", handled}, {"changed_in_handler", changed}});
}

void send_input(const json& command, const Reply& reply) {
    std::vector<INPUT> inputs;
    const auto key_input = [](WORD vk, WORD scan, DWORD flags) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.wScan = scan;
        input.ki.dwFlags = flags;
        return input;
    };
    if (const auto text = text_field(command, "text")) {
        // Each UTF-16 unit becomes a press and a release with KEYEVENTF_UNICODE: ab gives four
        // inputs, and a surrogate pair is sent as two units.
        for (const wchar_t unit : wide(*text)) {
            inputs.push_back(key_input(0, unit, KEYEVENTF_UNICODE));
            inputs.push_back(key_input(0, unit, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
        }
    } else if (command.contains("keys") && command["keys"].is_array()) {
        for (const json& key : command["keys"]) {
            const auto vk = key.is_object() ? number_field(key, "vk") : std::nullopt;
            // One bad key fails the whole command before any input is sent.
            if (!vk || *vk <= 0 || *vk > 0xfe) return reply.fail("each key needs a vk");
            const auto scan =
                number_field(key, "scan").value_or(MapVirtualKeyW(static_cast<UINT>(*vk), MAPVK_VK_TO_VSC));
            const DWORD flags = (flag_field(key, "up", false) ? KEYEVENTF_KEYUP : 0) |
                                (flag_field(key, "extended", false) ? KEYEVENTF_EXTENDEDKEY : 0);
            inputs.push_back(key_input(static_cast<WORD>(*vk), static_cast<WORD>(scan), flags));
        }
    } else if (command.contains("mouse") && command["mouse"].is_array()) {
        // Screen pixels, over the whole virtual screen as SendInput counts it.
        const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
        const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
        // Width and height are at least 2, so width - 1 below never divides by zero.
        const int width = std::max(2, GetSystemMetrics(SM_CXVIRTUALSCREEN));
        const int height = std::max(2, GetSystemMetrics(SM_CYVIRTUALSCREEN));
        for (const json& step : command["mouse"]) {
            const auto x = step.is_object() ? number_field(step, "x") : std::nullopt;
            const auto y = step.is_object() ? number_field(step, "y") : std::nullopt;
            const auto action = step.is_object() ? text_field(step, "action").value_or("move") : "";
            if (!x || !y || (action != "move" && action != "down" && action != "up" && action != "click")) {
                return reply.fail("each mouse step needs x, y and an action: move, down, up or click");
            }
            INPUT input{};
            input.type = INPUT_MOUSE;
            // Absolute coordinates are scaled to 0..65535 across the virtual screen: with left 0
            // and width 1920, x 960 gives 960 * 65535 / 1919 = 32784.
            input.mi.dx = static_cast<LONG>((*x - left) * 65535 / (width - 1));
            input.mi.dy = static_cast<LONG>((*y - top) * 65535 / (height - 1));
            // Each step first moves the pointer; this input is pushed before the button flags are
            // set.
            input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
            inputs.push_back(input);
            // The move flag is dropped, so a press or release happens at the point just moved to;
            // a click yields three inputs.
            input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
            if (action == "down" || action == "click") {
                input.mi.dwFlags |= MOUSEEVENTF_LEFTDOWN;
                inputs.push_back(input);
            }
            if (action == "up" || action == "click") {
                input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK | MOUSEEVENTF_LEFTUP;
                inputs.push_back(input);
            }
        }
    } else {
        return reply.fail("send_input needs a text, keys or mouse");
    }
    // SendInput may insert fewer events than it is given, and a short count fails the command. An
    // empty list, such as from an empty text, skips the call and succeeds with 0.
    const UINT sent = inputs.empty() ? 0 : SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    if (sent != inputs.size())
        return reply.fail("SendInput sent " + std::to_string(sent) + " of " + std::to_string(inputs.size()));
    reply.ok({{"sent", sent}});
}

void post_close(const json&, const Reply& reply) {
    const HWND window = host_window();
    if (window == nullptr) return reply.fail("no host window");
    // Posted rather than sent, so the reply does not wait for the host to handle the close.
    PostMessageW(window, WM_CLOSE, 0, 0);
    reply.ok();
}

// As another program may do: the host's window hidden, not minimised.
void hide(const json&, const Reply& reply) {
    const HWND window = host_window();
    if (window == nullptr) return reply.fail("no host window");
    ShowWindow(window, SW_HIDE);
    reply.ok();
}

// Text on the clipboard, as a page's copy leaves it.
void clipboard(const json& command, const Reply& reply) {
    const auto text = text_field(command, "text");
    if (!text) return reply.fail("clipboard needs a text");
    const std::wstring units = wide(*text);
    // Moveable memory with room for the terminator, which the copy below includes.
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (units.size() + 1) * sizeof(wchar_t));
    if (memory == nullptr) return reply.fail("GlobalAlloc failed");
    auto* copy = static_cast<wchar_t*>(GlobalLock(memory));
    std::copy(units.c_str(), units.c_str() + units.size() + 1, copy);
    GlobalUnlock(memory);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(memory);
        return reply.fail("OpenClipboard failed");
    }
    EmptyClipboard();
    // Once SetClipboardData succeeds, the clipboard owns the memory, so it is freed only on the
    // failure paths.
    const bool set = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    if (!set) {
        GlobalFree(memory);
        return reply.fail("SetClipboardData failed");
    }
    reply.ok();
}

void window_state(const json&, const Reply& reply) {
    const HWND window = host_window();
    if (window == nullptr) return reply.fail("no host window");
    RECT rect{};
    GetWindowRect(window, &rect);
    RECT client{};
    GetClientRect(window, &client);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // MONITOR_DEFAULTTONEAREST makes a window outside every monitor still report the nearest one.
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    const HWND focus = GetFocus();
    reply.ok({{"hwnd", handle_number(window)},
              {"style", static_cast<std::uint32_t>(GetWindowLongW(window, GWL_STYLE))},
              {"exstyle", static_cast<std::uint32_t>(GetWindowLongW(window, GWL_EXSTYLE))},
              {"rect", rect_json(rect)},
              {"client", rect_json(client)},
              {"monitor", rect_json(monitor.rcMonitor)},
              {"iconic", IsIconic(window) != FALSE},
              {"visible", IsWindowVisible(window) != FALSE},
              {"zoomed", IsZoomed(window) != FALSE},
              {"foreground", GetForegroundWindow() == window},
              {"focus_class", class_name(focus)},
              {"title", window_text(window)},
              {"dpi", GetDpiForWindow(window)}});
}

BOOL CALLBACK add_own_window(HWND window, LPARAM list) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Only top-level windows of this process are listed.
    if (process == GetCurrentProcessId()) reinterpret_cast<json*>(list)->push_back(window_json(window));
    return TRUE;
}

BOOL CALLBACK add_child_window(HWND window, LPARAM list) {
    reinterpret_cast<json*>(list)->push_back(window_json(window));
    return TRUE;
}

void windows(const json&, const Reply& reply) {
    json list = json::array();
    EnumWindows(add_own_window, reinterpret_cast<LPARAM>(&list));
    // The host window's child windows come after the list of top-level windows.
    if (const HWND window = host_window()) EnumChildWindows(window, add_child_window, reinterpret_cast<LPARAM>(&list));
    reply.ok({{"windows", list}});
}

void state(const json&, const Reply& reply) {
    WebView* view = web_view_or_fail(reply);
    if (!view) return;
    json answer = view->state();
    // The controller's state is merged over the view's, so a key present in both takes the
    // controller's value.
    answer.update(session().controller->state());
    reply.ok(answer);
}

// WM_SYSCOMMAND posted to the host's window, as its window menu, the taskbar or another program sends it.
void system_command(const json& command, const Reply& reply) {
    // Only these seven names are accepted, each mapped to its SC_ code.
    static const std::map<std::string, WPARAM, std::less<>> named = {
        {"MOVE", SC_MOVE},         {"SIZE", SC_SIZE},       {"MAXIMIZE", SC_MAXIMIZE},   {"RESTORE", SC_RESTORE},
        {"MINIMIZE", SC_MINIMIZE}, {"KEYMENU", SC_KEYMENU}, {"MOUSEMENU", SC_MOUSEMENU},
    };
    const auto name = text_field(command, "command").value_or("");
    const auto found = named.find(name);
    if (found == named.end()) return reply.fail("no such system command: " + name);
    const HWND window = host_window();
    if (window == nullptr) return reply.fail("no host window");
    // lparam defaults to 0.
    PostMessageW(window, WM_SYSCOMMAND, found->second,
                 static_cast<LPARAM>(number_field(command, "lparam").value_or(0)));
    reply.ok();
}

// SetWindowPos on the host's window, as another program may call it.
void set_window_pos(const json& command, const Reply& reply) {
    const HWND window = host_window();
    if (window == nullptr) return reply.fail("no host window");
    const auto x = number_field(command, "x");
    const auto y = number_field(command, "y");
    const auto width = number_field(command, "width");
    const auto height = number_field(command, "height");
    if (!x || !y || !width || !height) return reply.fail("set_window_pos needs x, y, width and height");
    // SWP_NOZORDER and SWP_NOACTIVATE change only position and size, leaving the z-order and
    // activation alone; called reports what SetWindowPos returned.
    const BOOL moved = SetWindowPos(window, nullptr, static_cast<int>(*x), static_cast<int>(*y),
                                    static_cast<int>(*width), static_cast<int>(*height), SWP_NOZORDER | SWP_NOACTIVATE);
    reply.ok({{"called", moved != FALSE}});
}

void hang(const json&, const Reply& reply) {
    WebView* view = web_view_or_fail(reply);
    if (!view) return;
    view->hang();
    reply.ok();
}

void fail_environments(const json& command, const Reply& reply) {
    const auto count = number_field(command, "count").value_or(1);
    // The hresult defaults to E_FAIL, 0x80004005.
    const auto result = number_field(command, "hresult").value_or(0x80004005);
    if (count < 0) return reply.fail("fail_environments needs a count of 0 or more");
    // The value passes through uint32_t, so 0x80004005 written as a positive number keeps its bits
    // as a negative HRESULT. A count of 0 is allowed.
    fail_next_environments(static_cast<unsigned>(count), static_cast<HRESULT>(static_cast<std::uint32_t>(result)));
    reply.ok();
}

using Command = void (*)(const json& command, const Reply& reply);
// Maps each "do" name to its handler; a name missing here fails with "no such command".
const std::map<std::string, Command, std::less<>> commands = {
    {"navigate", navigate},
    {"web_message", web_message},
    {"resource", resource},
    {"new_window", new_window},
    {"process_failed", process_failed},
    {"permission_requested", permission_requested},
    {"download", download},
    {"authentication", authentication},
    {"save_as", save_as},
    {"external_scheme", external_scheme},
    {"pdf", pdf},
    {"system_command", system_command},
    {"set_window_pos", set_window_pos},
    {"hang", hang},
    {"fail_environments", fail_environments},
    {"script_dialog", script_dialog},
    {"full_screen", full_screen},
    {"window_close_requested", window_close_requested},
    {"accelerator_key", accelerator_key},
    {"send_input", send_input},
    {"post_close", post_close},
    {"hide", hide},
    {"clipboard", clipboard},
    {"window_state", window_state},
    {"windows", windows},
    {"state", state},
};

}  // namespace

void run_command(const std::string& line) {
    // Parsing without exceptions: malformed text gives a discarded value instead of throwing.
    const json command = json::parse(line, nullptr, false);
    // No id can be read here, so the failure is sent with a null id.
    if (command.is_discarded() || !command.is_object()) return Reply(nullptr).fail("a command is a JSON object");
    // The id is passed back as it was given, whatever its JSON type; a missing id gives null.
    const Reply reply(command.contains("id") ? command["id"] : json());
    const auto name = text_field(command, "do");
    if (!name) return reply.fail("a command names what to do in \"do\"");
    const auto found = commands.find(*name);
    if (found == commands.end()) return reply.fail("no such command: " + *name);
    // The handler answers or fails the reply itself, now or later from its callback.
    found->second(command, reply);
}

}  // namespace fake_webview2
