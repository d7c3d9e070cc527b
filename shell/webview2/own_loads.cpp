// The shell's own loads, and the web view made again after its browser process ended.
#include <chrono>
#include <cstdio>
#include <memory>

#include "lib/os/wide_windows.hpp"
#include "lib/text/js_string.hpp"
#include "shell/webview2/loop.hpp"
#include "shell/webview2/web_window.hpp"
#include "shell/webview2/webview2_app.hpp"

namespace shell::webview2 {

namespace {

// How long a load in place of the current page waits for its script before it loads the plain way.
constexpr std::chrono::milliseconds replace_fallback_wait{3000};

}  // namespace

void WebWindow::load_own(const std::string& address, bool replace) {
    if (!view_) return;
    own_load_ = address;
    if (!replace) {
        view_->Navigate(lib::text::to_wide(address).c_str());
        return;
    }
    // No script runs on the runtime's error page nor in a renderer that does not answer: a plain load then.
    if (error_page_ || unresponsive_) {
        view_->Navigate(lib::text::to_wide(address).c_str());
        return;
    }
    // The web view's API has no load in place of the current entry; the page's location has. WebView2 has no
    // script world of the shell's own, so this runs in the page's. When the script fails, or has not finished
    // after a while (a page that hangs), the plain load takes its place.
    const std::string script = "location.replace(" + lib::js::string_literal(address) + ")";
    struct Replacing {
        bool settled = false;
    };
    auto replacing = std::make_shared<Replacing>();
    const unsigned generation = view_generation_;
    auto fall_back = [this, replacing, generation, address] {
        if (replacing->settled) return;
        replacing->settled = true;
        if (open_ && view_ && generation == view_generation_ && own_load_ == address) {
            view_->Navigate(lib::text::to_wide(address).c_str());
        }
    };
    auto ran = handler<ICoreWebView2ExecuteScriptCompletedHandler>(
        IID_ICoreWebView2ExecuteScriptCompletedHandler, [replacing, fall_back](HRESULT result, LPCWSTR) -> HRESULT {
            if (FAILED(result)) {
                fall_back();
            } else {
                replacing->settled = true;
            }
            return S_OK;
        });
    if (FAILED(view_->ExecuteScript(lib::text::to_wide(script).c_str(), ran.get()))) return fall_back();
    app_.tasks().spawn_after(replace_fallback_wait, [fall_back] { post(fall_back); });
}

void WebWindow::recreate_web_view() {
    // The old controller goes once its own event has finished.
    Com<ICoreWebView2Controller> old = std::exchange(controller_, {});
    view_.reset();
    environment_.reset();
    if (old) old->Close();
    start_web_view([this](lib::Status created) {
        if (!open_) return;
        if (created) {
            recreate_wait_ = {};
            return;
        }
        // The window stays as it is (full screen, locked) and tries again, waiting longer each time: a browser
        // process that fails to start again mostly does after a while (an update of the runtime, a busy machine).
        std::fprintf(stderr, "Pelorant: %s; se vuelve a intentar\n", created.error().c_str());
        recreate_wait_ =
            std::min(recreate_wait_ == std::chrono::milliseconds{} ? first_recreate_wait : recreate_wait_ * 2,
                     last_recreate_wait);
        const unsigned generation = view_generation_;
        app_.tasks().spawn_after(recreate_wait_, [this, generation] {
            post([this, generation] {
                if (open_ && generation == view_generation_) recreate_web_view();
            });
        });
    });
}

}  // namespace shell::webview2
