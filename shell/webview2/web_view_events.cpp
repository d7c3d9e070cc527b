#include "lib/os/wide_windows.hpp"
#include "shell/webview2/dialog_refusal.hpp"
#include "shell/webview2/web_window.hpp"

namespace shell::webview2 {

// Both interfaces are older than the least runtime the client starts with; on a runtime without them downloads and
// authentication requests would go on as the runtime does by default. The later two are newer: on an older runtime
// the navigation rule (external schemes) and the disabled keys and menus (save-as) are what is left.
void WebWindow::add_page_request_handlers() {
    if (auto view4 = view_.as<ICoreWebView2_4>(IID_ICoreWebView2_4)) {
        listen<ICoreWebView2DownloadStartingEventHandler>(
            view4.get(), &ICoreWebView2_4::add_DownloadStarting, IID_ICoreWebView2DownloadStartingEventHandler,
            [this](ICoreWebView2DownloadStartingEventArgs* args) { return on_download_starting(args); });
    }
    if (auto view10 = view_.as<ICoreWebView2_10>(IID_ICoreWebView2_10)) {
        listen<ICoreWebView2BasicAuthenticationRequestedEventHandler>(
            view10.get(), &ICoreWebView2_10::add_BasicAuthenticationRequested,
            IID_ICoreWebView2BasicAuthenticationRequestedEventHandler,
            [this](ICoreWebView2BasicAuthenticationRequestedEventArgs* args) { return on_authentication(args); });
    }
    if (auto view18 = view_.as<ICoreWebView2_18>(IID_ICoreWebView2_18)) {
        // The runtime's last word before it offers to start another program (mailto:, ms-settings:, search-ms:):
        // refused always, whatever the navigation rule let through.
        listen<ICoreWebView2LaunchingExternalUriSchemeEventHandler>(
            view18.get(), &ICoreWebView2_18::add_LaunchingExternalUriScheme,
            IID_ICoreWebView2LaunchingExternalUriSchemeEventHandler,
            [](ICoreWebView2LaunchingExternalUriSchemeEventArgs* args) { return args->put_Cancel(TRUE); });
    }
    if (auto view25 = view_.as<ICoreWebView2_25>(IID_ICoreWebView2_25)) {
        // Save-as opens Windows' file dialog, from which files open and programs start: never shown.
        listen<ICoreWebView2SaveAsUIShowingEventHandler>(
            view25.get(), &ICoreWebView2_25::add_SaveAsUIShowing, IID_ICoreWebView2SaveAsUIShowingEventHandler,
            [](ICoreWebView2SaveAsUIShowingEventArgs* args) { return args->put_Cancel(TRUE); });
    }
}

HRESULT WebWindow::on_download_starting(ICoreWebView2DownloadStartingEventArgs* args) {
    if (parts_.allows(PageRequest::Download)) return S_OK;
    // Cancelled: nothing is saved and no dialog shows.
    return args->put_Cancel(TRUE);
}

HRESULT WebWindow::on_authentication(ICoreWebView2BasicAuthenticationRequestedEventArgs* args) {
    if (parts_.allows(PageRequest::Authentication)) return S_OK;
    // Cancelled: the runtime shows no dialog with the server's text and sends nothing.
    return args->put_Cancel(TRUE);
}

void WebWindow::refuse_page_dialogs(bool on) {
    if (!view_ || on == dialogs_refused_) return;
    dialogs_refused_ = on;
    if (!on) {
        if (!dialog_refusal_id_.empty()) view_->RemoveScriptToExecuteOnDocumentCreated(dialog_refusal_id_.c_str());
        dialog_refusal_id_.clear();
        return;
    }
    const std::wstring script = lib::text::to_wide(dialog_refusal_script());
    auto added = handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
        [this, generation = view_generation_](HRESULT result, LPCWSTR id) -> HRESULT {
            if (generation != view_generation_ || !view_ || FAILED(result) || id == nullptr) return S_OK;
            // The lock went off while the script was being added.
            if (!dialogs_refused_) {
                view_->RemoveScriptToExecuteOnDocumentCreated(id);
            } else {
                dialog_refusal_id_ = id;
            }
            return S_OK;
        });
    view_->AddScriptToExecuteOnDocumentCreated(script.c_str(), added.get());
    // The document shown now too, in its main frame.
    view_->ExecuteScript(script.c_str(), nullptr);
}

}  // namespace shell::webview2
