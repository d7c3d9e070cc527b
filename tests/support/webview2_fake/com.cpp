/*
 * Holds the fake runtime's shared helpers. Unimplemented methods, missing interfaces and
 * wrong-thread calls are written to stderr and recorded on the control channel. Other helpers hand
 * CoTaskMem strings out and take them back, convert between UTF-8 and UTF-16, and reach the
 * process-wide Session. enter is the first check a method makes: off the UI thread it returns
 * RPC_E_WRONG_THREAD, and otherwise usable chooses between S_OK and an invalid-state error.
 */
#include "tests/support/webview2_fake/com.hpp"

#include <cstdio>

#include "lib/os/wide_windows.hpp"
#include "tests/support/webview2_fake/control_channel.hpp"
#include "tests/support/webview2_fake/controller.hpp"
#include "tests/support/webview2_fake/environment.hpp"
#include "tests/support/webview2_fake/session.hpp"
#include "tests/support/webview2_fake/ui_thread.hpp"

namespace fake_webview2 {

HRESULT unimplemented(const char* method) {
    std::fprintf(stderr, "fake WebView2: unimplemented %s\n", method);
    channel::record("unimplemented", {{"method", method}});
    return E_NOTIMPL;
}

std::string guid_text(REFGUID guid) {
    wchar_t text[40];
    // StringFromGUID2 counts the terminating null, so length - 1 drops it. Forty wide characters
    // hold the 38-character braced form and its null. A zero return gives an empty string.
    const int length = StringFromGUID2(guid, text, 40);
    return length > 0 ? utf8(std::wstring_view(text, static_cast<std::size_t>(length - 1))) : std::string();
}

void no_interface(REFIID iid) { channel::record("no_interface", {{"iid", guid_text(iid)}}); }

HRESULT out_string(LPWSTR* out, std::wstring_view text) {
    if (out == nullptr) return E_POINTER;
    *out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (*out == nullptr) return E_OUTOFMEMORY;
    text.copy(*out, text.size());
    (*out)[text.size()] = L'\0';
    return S_OK;
}

std::wstring taken_string(LPWSTR text) {
    // The text is copied before it is freed, so the returned string never points into released
    // memory.
    std::wstring taken = wide_or_empty(text);
    CoTaskMemFree(text);
    return taken;
}

std::string utf8(std::wstring_view wide) { return lib::text::from_wide(wide); }
std::wstring wide(std::string_view utf8) { return lib::text::to_wide(utf8); }

bool on_ui_thread() { return ui::is_ui_thread(); }

HRESULT wrong_thread(const char* method) {
    std::fprintf(stderr, "fake WebView2: %s called away from the UI thread\n", method);
    channel::record("wrong_thread", {{"method", method}});
    return RPC_E_WRONG_THREAD;
}

HRESULT enter(const char* method, bool usable) {
    if (!on_ui_thread()) return wrong_thread(method);
    // The thread check comes first, so a call from another thread fails as wrong-thread even when
    // the object is no longer usable.
    return usable ? S_OK : HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
}

Session& session() {
    // Allocated once and never deleted, so the reference stays valid even while static objects are
    // being destroyed.
    static auto* const shared = new Session();
    return *shared;
}

}  // namespace fake_webview2
