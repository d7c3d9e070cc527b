#pragma once

#include <memory>
#include <optional>
#include <string>

#include "tests/support/webview2_fake/com.hpp"
#include "tests/support/webview2_fake/session.hpp"

namespace fake_webview2 {

// The runtime version the fake claims ($PELORANT_FAKE_WEBVIEW2_VERSION, by default a current one); nothing when
// the variable says "none", as on a machine without the runtime.
std::optional<std::wstring> installed_version();

class Environment final : public Com<ICoreWebView2Environment, IID_ICoreWebView2Environment> {
public:
    Environment() : browser_(std::make_shared<Life::Browser>()) {}

    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** response) override;
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override;
    HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler*,
                                                             EventRegistrationToken*) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2Environment, add_NewBrowserVersionAvailable) HRESULT STDMETHODCALLTYPE
        remove_NewBrowserVersionAvailable(EventRegistrationToken) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2Environment, remove_NewBrowserVersionAvailable)

            private : std::shared_ptr<Life::Browser> browser_;
};

// The next `count` environments fail: their completion handler gets `result`, as when the browser process cannot
// start.
void fail_next_environments(unsigned count, HRESULT result);
// Takes one of those failures, if any is left.
std::optional<HRESULT> take_environment_failure();

}  // namespace fake_webview2
