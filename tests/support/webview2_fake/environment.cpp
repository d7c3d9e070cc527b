/*
 * Implements the fake environment that the host asks for controllers, and picks the browser
 * version the fake reports. Each Environment owns one browser state, which it shares with every
 * controller it creates. Its methods pass whether that browser has exited to FAKE_WEBVIEW2_ENTER.
 * A new controller is built at once and made the session's current one. The host's completion
 * handler receives it later, from the UI thread, after the call has returned.
 */
#include "tests/support/webview2_fake/environment.hpp"

#include <cstdlib>

#include "tests/support/webview2_fake/control_channel.hpp"
#include "tests/support/webview2_fake/controller.hpp"
#include "tests/support/webview2_fake/event_args.hpp"
#include "tests/support/webview2_fake/ui_thread.hpp"

namespace fake_webview2 {

std::optional<std::wstring> installed_version() {
    const char* text = std::getenv("PELORANT_FAKE_WEBVIEW2_VERSION");
    // An unset or empty variable gives the built-in default; any other text except "none" is taken
    // as it stands.
    if (text == nullptr || *text == '\0') return L"131.0.2903.70";
    if (std::string_view(text) == "none") return std::nullopt;
    return wide(text);
}

HRESULT Environment::CreateCoreWebView2Controller(HWND parent,
                                                  ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    FAKE_WEBVIEW2_ENTER(!browser_->exited);
    if (handler == nullptr) return E_POINTER;
    if (!IsWindow(parent)) return E_INVALIDARG;
    channel::record("controller", {{"parent_hwnd", reinterpret_cast<std::uintptr_t>(parent)}});
    const auto controller = Ref<Controller>::adopt(new Controller(browser_, parent));
    session().controller = controller;
    session().web_view = controller->web_view();
    // Ref(handler) keeps the host's handler alive until the posted task runs.
    ui::post([handler = Ref(handler), controller] {
        handler->Invoke(S_OK, static_cast<ICoreWebView2Controller*>(controller.get()));
    });
    return S_OK;
}

HRESULT Environment::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                               ICoreWebView2WebResourceResponse** response) {
    FAKE_WEBVIEW2_ENTER(!browser_->exited);
    if (response == nullptr) return E_POINTER;
    *response =
        new WebResourceResponse(content, status, wide_or_empty(reason), parse_header_lines(wide_or_empty(headers)));
    return S_OK;
}

HRESULT Environment::get_BrowserVersionString(LPWSTR* version) {
    FAKE_WEBVIEW2_ENTER(!browser_->exited);
    // With the variable set to "none" the version is an empty string, yet the call still succeeds.
    return out_string(version, installed_version().value_or(L""));
}

}  // namespace fake_webview2
