#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/webview2_fake/com.hpp"
#include "tests/support/webview2_fake/session.hpp"
#include "tests/support/webview2_fake/settings.hpp"
#include "tests/support/webview2_fake/web_view_interfaces.hpp"

namespace fake_webview2 {

// A navigation of the top-level document or of a frame, as the host or the page starts it.
struct Navigation {
    std::wstring url;
    bool user_initiated = false;
    bool redirected = false;
    bool in_frame = false;
    // A navigation that fails with this status (its error page is shown).
    std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> failure;
};

class WebView final : public WebViewInterfaces {
public:
    explicit WebView(std::shared_ptr<Life> life)
        : life_(std::move(life)), settings_(Ref<Settings>::adopt(new Settings())) {}

    // What the control channel's commands raise, on the UI thread; `done` gets the reply's fields.
    void navigate(Navigation navigation, std::function<void(nlohmann::json)> done);
    // A string message (`text`) or any JSON value; false when the settings keep messages from the host.
    bool receive_message(std::optional<std::wstring> text, std::wstring json, std::optional<std::wstring> source);
    void request_resource(std::wstring url, std::wstring method, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                          std::function<void(nlohmann::json)> done);
    void request_new_window(std::wstring url, bool user_initiated, std::function<void(nlohmann::json)> done);
    void fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
    void request_permission(std::wstring url, COREWEBVIEW2_PERMISSION_KIND kind, bool user_initiated,
                            std::function<void(nlohmann::json)> done);
    // Raised only while the runtime's own dialogs are off, as the runtime does; `done` gets {raised:false} otherwise.
    void open_script_dialog(COREWEBVIEW2_SCRIPT_DIALOG_KIND kind, std::wstring message, std::wstring default_text,
                            std::function<void(nlohmann::json)> done);
    void set_full_screen_element(bool contains);
    void request_window_close();
    // A download the page starts: saved with `content` where the host's handlers left the path,
    // unless they cancelled it.
    void start_download(std::wstring url, std::wstring path, std::string content,
                        std::function<void(nlohmann::json)> done);
    void request_authentication(std::wstring url, std::wstring challenge, std::function<void(nlohmann::json)> done);
    // Save-as of the current document (Ctrl+S, the PDF viewer's Save): the system dialog unless the host's
    // handlers cancel it or suppress it.
    void show_save_as(std::wstring mime_type, std::wstring path, std::function<void(nlohmann::json)> done);
    // A navigation to a scheme registered with the system that the host's NavigationStarting let go on: the
    // runtime's last word before it offers to start another program.
    void launch_external_scheme(std::wstring url, std::wstring origin, bool user_initiated,
                                std::function<void(nlohmann::json)> done);
    // The PDF viewer's toolbar as the settings leave it: the names of the items shown.
    nlohmann::json pdf_toolbar() const;
    // The page's script hangs, without the runtime saying so yet: until the next document, no script runs.
    void hang() { hung_ = true; }
    nlohmann::json state() const;

    const std::wstring& source() const { return source_; }
    // The window that stands for the page, repainted when the source changes.
    void set_view_window(HWND window) { view_window_ = window; }

    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override;
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script,
                                            ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override;
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override;
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override;
    HRESULT STDMETHODCALLTYPE Reload() override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(
        LPCWSTR method, LPCWSTR parameters, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* id) override;
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                            COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
    HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* contains) override;

#define FAKE_WEBVIEW2_EVENT(name, handler, member)                                                         \
    HRESULT STDMETHODCALLTYPE add_##name(handler* event_handler, EventRegistrationToken* token) override { \
        FAKE_WEBVIEW2_ENTER(life_->usable());                                                              \
        return member.add(event_handler, token);                                                           \
    }                                                                                                      \
    HRESULT STDMETHODCALLTYPE remove_##name(EventRegistrationToken token) override { return member.remove(token); }
    FAKE_WEBVIEW2_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler, navigation_starting_)
    FAKE_WEBVIEW2_EVENT(FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler,
                        frame_navigation_starting_)
    FAKE_WEBVIEW2_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler, content_loading_)
    FAKE_WEBVIEW2_EVENT(SourceChanged, ICoreWebView2SourceChangedEventHandler, source_changed_)
    FAKE_WEBVIEW2_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler, navigation_completed_)
    FAKE_WEBVIEW2_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler, web_message_received_)
    FAKE_WEBVIEW2_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler, new_window_requested_)
    FAKE_WEBVIEW2_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler, process_failed_)
    FAKE_WEBVIEW2_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler, web_resource_requested_)
    FAKE_WEBVIEW2_EVENT(DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler, document_title_changed_)
    FAKE_WEBVIEW2_EVENT(ContainsFullScreenElementChanged, ICoreWebView2ContainsFullScreenElementChangedEventHandler,
                        contains_full_screen_element_changed_)
    FAKE_WEBVIEW2_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler, window_close_requested_)
    FAKE_WEBVIEW2_EVENT(ScriptDialogOpening, ICoreWebView2ScriptDialogOpeningEventHandler, script_dialog_opening_)
    FAKE_WEBVIEW2_EVENT(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler, permission_requested_)
    FAKE_WEBVIEW2_EVENT(DownloadStarting, ICoreWebView2DownloadStartingEventHandler, download_starting_)
    FAKE_WEBVIEW2_EVENT(BasicAuthenticationRequested, ICoreWebView2BasicAuthenticationRequestedEventHandler,
                        basic_authentication_requested_)
    FAKE_WEBVIEW2_EVENT(LaunchingExternalUriScheme, ICoreWebView2LaunchingExternalUriSchemeEventHandler,
                        launching_external_uri_scheme_)
    FAKE_WEBVIEW2_EVENT(SaveAsUIShowing, ICoreWebView2SaveAsUIShowingEventHandler, save_as_ui_showing_)
#undef FAKE_WEBVIEW2_EVENT

    HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler*,
                                                 EventRegistrationToken*) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2, add_HistoryChanged) HRESULT STDMETHODCALLTYPE
        remove_HistoryChanged(EventRegistrationToken) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2, remove_HistoryChanged) HRESULT STDMETHODCALLTYPE
        add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler*, EventRegistrationToken*) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2, add_FrameNavigationCompleted) HRESULT STDMETHODCALLTYPE
        remove_FrameNavigationCompleted(EventRegistrationToken) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2, remove_FrameNavigationCompleted) HRESULT STDMETHODCALLTYPE
        CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*,
                       ICoreWebView2CapturePreviewCompletedHandler*) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2, CapturePreview) HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL*) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2, get_CanGoBack) HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL*) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2, get_CanGoForward) HRESULT STDMETHODCALLTYPE GoBack() override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2, GoBack) HRESULT STDMETHODCALLTYPE GoForward() override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2, GoForward) HRESULT STDMETHODCALLTYPE
        GetDevToolsProtocolEventReceiver(LPCWSTR, ICoreWebView2DevToolsProtocolEventReceiver**) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2, GetDevToolsProtocolEventReceiver) HRESULT STDMETHODCALLTYPE
        get_DocumentTitle(LPWSTR*) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2, get_DocumentTitle) HRESULT STDMETHODCALLTYPE
        AddHostObjectToScript(LPCWSTR, VARIANT*) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2, AddHostObjectToScript) HRESULT STDMETHODCALLTYPE
        RemoveHostObjectFromScript(LPCWSTR) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2, RemoveHostObjectFromScript) HRESULT STDMETHODCALLTYPE
        OpenDevToolsWindow() override FAKE_WEBVIEW2_LOUD(ICoreWebView2, OpenDevToolsWindow) HRESULT STDMETHODCALLTYPE
        RemoveWebResourceRequestedFilter(LPCWSTR, COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2, RemoveWebResourceRequestedFilter)

            private : struct Filter {
        std::wstring pattern;
        COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
    };

    bool filtered(const std::wstring& url, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) const;
    // The steps of a navigation, each posted apart as the runtime's events come one message at a time.
    void load(Navigation navigation, UINT64 id, std::function<void(nlohmann::json)> done);
    void commit(Navigation navigation, UINT64 id, std::function<void(nlohmann::json)> done);
    void complete(const Navigation& navigation, UINT64 id, std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> failure,
                  const std::function<void(nlohmann::json)>& done, bool cancelled);
    // The host's own loads, which it does not start as a user would: recorded by the caller, raised from the
    // message loop.
    void navigate_posted(std::wstring url);

    std::shared_ptr<Life> life_;
    Ref<Settings> settings_;
    std::wstring source_ = L"about:blank";
    HWND view_window_ = nullptr;
    bool contains_full_screen_element_ = false;
    bool hung_ = false;
    std::vector<Ref<ICoreWebView2ExecuteScriptCompletedHandler>> held_scripts_;
    std::vector<std::pair<std::wstring, std::wstring>> scripts_;
    std::vector<Filter> filters_;
    unsigned last_script_ = 0;
    UINT64 last_navigation_ = 0;
    // The top-level navigation under way; an older one that is overtaken ends as cancelled.
    UINT64 current_navigation_ = 0;

    Handlers<ICoreWebView2NavigationStartingEventHandler> navigation_starting_;
    Handlers<ICoreWebView2NavigationStartingEventHandler> frame_navigation_starting_;
    Handlers<ICoreWebView2ContentLoadingEventHandler> content_loading_;
    Handlers<ICoreWebView2SourceChangedEventHandler> source_changed_;
    Handlers<ICoreWebView2NavigationCompletedEventHandler> navigation_completed_;
    Handlers<ICoreWebView2WebMessageReceivedEventHandler> web_message_received_;
    Handlers<ICoreWebView2NewWindowRequestedEventHandler> new_window_requested_;
    Handlers<ICoreWebView2ProcessFailedEventHandler> process_failed_;
    Handlers<ICoreWebView2WebResourceRequestedEventHandler> web_resource_requested_;
    Handlers<ICoreWebView2DocumentTitleChangedEventHandler> document_title_changed_;
    Handlers<ICoreWebView2ContainsFullScreenElementChangedEventHandler> contains_full_screen_element_changed_;
    Handlers<ICoreWebView2WindowCloseRequestedEventHandler> window_close_requested_;
    Handlers<ICoreWebView2ScriptDialogOpeningEventHandler> script_dialog_opening_;
    Handlers<ICoreWebView2PermissionRequestedEventHandler> permission_requested_;
    Handlers<ICoreWebView2DownloadStartingEventHandler> download_starting_;
    Handlers<ICoreWebView2BasicAuthenticationRequestedEventHandler> basic_authentication_requested_;
    Handlers<ICoreWebView2LaunchingExternalUriSchemeEventHandler> launching_external_uri_scheme_;
    Handlers<ICoreWebView2SaveAsUIShowingEventHandler> save_as_ui_showing_;
};

// The names the control channel uses for the SDK's enumerations (the constant without its prefix).
std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> web_error_status_named(std::string_view name);
std::optional<COREWEBVIEW2_PROCESS_FAILED_KIND> process_failed_kind_named(std::string_view name);
std::optional<COREWEBVIEW2_WEB_RESOURCE_CONTEXT> resource_context_named(std::string_view name);
std::string resource_context_name(COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);
std::optional<COREWEBVIEW2_PERMISSION_KIND> permission_kind_named(std::string_view name);
std::string permission_state_name(COREWEBVIEW2_PERMISSION_STATE state);
std::optional<COREWEBVIEW2_SCRIPT_DIALOG_KIND> script_dialog_kind_named(std::string_view name);

}  // namespace fake_webview2
