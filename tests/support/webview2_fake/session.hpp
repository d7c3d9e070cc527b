#pragma once

#include <memory>

#include "tests/support/webview2_fake/com.hpp"

namespace fake_webview2 {

class Environment;
class Controller;
class WebView;

// Whether the objects made from one environment may still be used: a browser process that exited takes them all
// along, a controller's Close its own and its web view's.
struct Life {
    struct Browser {
        bool exited = false;
    };
    std::shared_ptr<Browser> browser;
    bool closed = false;
    bool usable() const { return !closed && !browser->exited; }
};

// The method's thread and the objects' life, checked on entry as the runtime does: the wrong thread gets
// RPC_E_WRONG_THREAD, a closed or dead object HRESULT_FROM_WIN32(ERROR_INVALID_STATE).
HRESULT enter(const char* method, bool usable);
#define FAKE_WEBVIEW2_ENTER(usable) \
    if (const HRESULT entered = ::fake_webview2::enter(__func__, usable); FAILED(entered)) return entered

// The objects the control channel's commands act on: the latest of each, on the UI thread only.
struct Session {
    Ref<Environment> environment;
    Ref<Controller> controller;
    Ref<WebView> web_view;
};
Session& session();

}  // namespace fake_webview2
