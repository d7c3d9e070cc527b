/*
 * Declares the COM objects that carry each event's data to the host's handlers and carry the
 * host's answers back. Each args class stores its constructor inputs and returns them through
 * getters. Setters such as put_Cancel, put_Response, put_State or put_Handled store the host's
 * answer, which the fake reads back through plain accessors like cancelled(), response() or
 * state(). Args that offer deferrals embed a Deferrals and pass themselves as its owner, so each
 * outstanding Deferral keeps both alive. Request and response headers share the HeaderList
 * representation and the free lookup functions.
 */
#pragma once

// The objects the fake hands to the host's event handlers: event arguments, deferrals, resource requests and
// responses, and their headers.
#include <atomic>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/webview2_fake/com.hpp"

namespace fake_webview2 {

using HeaderList = std::vector<std::pair<std::wstring, std::wstring>>;

// "Name: value" lines, as CreateWebResourceResponse takes them.
HeaderList parse_header_lines(std::wstring_view text);
// Names as keys; a name that comes again has its values joined with ", ", as HTTP allows.
nlohmann::json headers_json(const HeaderList& headers);

// Waits for the deferrals that one event's handlers took.
class Deferrals {
public:
    // A new deferral; it keeps `owner`, the event's arguments that hold this object, alive until it is completed.
    HRESULT hand_out(IUnknown* owner, ICoreWebView2Deferral** deferral);
    // Called once the handlers ran: `then` runs once every deferral is completed (at once when none was taken),
    // or with timed_out after ten seconds.
    void when_settled(IUnknown* owner, std::function<void(bool timed_out)> then);
    // Runs on the UI thread, posted by Deferral::Complete; the last completion runs the stored
    // continuation unless the timer already did.
    void completed();

private:
    // Deferrals handed out and not yet completed.
    int pending_ = 0;
    // Set once the continuation has run, or when nothing was pending at when_settled; keeps the
    // timer and late completions from running it again.
    bool settled_ = false;
    // The continuation waiting for the last completion or the timeout; emptied when it runs.
    std::function<void(bool)> then_;
};

// One deferral given to a handler; it counts once against its Deferrals until Complete is called.
class Deferral final : public Com<ICoreWebView2Deferral, IID_ICoreWebView2Deferral> {
public:
    Deferral(IUnknown* owner, Deferrals* deferrals) : owner_(owner), deferrals_(deferrals) {}
    // From any thread: the completion is carried to the UI thread.
    HRESULT STDMETHODCALLTYPE Complete() override;

private:
    // Holds the args that contain *deferrals_, so that pointer stays valid while this deferral
    // lives.
    Ref<IUnknown> owner_;
    // Not owned; points into the object that owner_ holds.
    Deferrals* deferrals_;
    // Atomic because Complete may come from any thread, and only the first call may post a
    // completion.
    std::atomic<bool> completed_{false};
};

// Walks its own HeaderList; at_ runs from 0 up to the size, and the size means there is no current
// header.
class HeaderIterator final
    : public Com<ICoreWebView2HttpHeadersCollectionIterator, IID_ICoreWebView2HttpHeadersCollectionIterator> {
public:
    explicit HeaderIterator(HeaderList headers) : headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has_current) override;
    HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has_next) override;

private:
    HeaderList headers_;
    std::size_t at_ = 0;
};

// Header lookups shared by requests and responses; names compare without case, as in HTTP.
HRESULT get_header(const HeaderList& headers, LPCWSTR name, LPWSTR* value);
HRESULT contains_header(const HeaderList& headers, LPCWSTR name, BOOL* value);
HRESULT header_iterator(HeaderList headers, ICoreWebView2HttpHeadersCollectionIterator** iterator);
// The headers whose name matches, in list order; GetHeaders hands them out through a new iterator.
HeaderList headers_named(const HeaderList& headers, LPCWSTR name);

// The request's headers as the host sees them; the lookups read headers_, while SetHeader and
// RemoveHeader go to FAKE_WEBVIEW2_LOUD.
class RequestHeaders final : public Com<ICoreWebView2HttpRequestHeaders, IID_ICoreWebView2HttpRequestHeaders> {
public:
    explicit RequestHeaders(HeaderList headers) : headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
        return get_header(headers_, name, value);
    }
    HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** value) override {
        // Iterates only the matching names; a null name gives an iterator over nothing.
        return header_iterator(headers_named(headers_, name), value);
    }
    HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override {
        return contains_header(headers_, name, value);
    }
    HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR, LPCWSTR) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2HttpRequestHeaders, SetHeader) HRESULT STDMETHODCALLTYPE
        RemoveHeader(LPCWSTR) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2HttpRequestHeaders, RemoveHeader) HRESULT STDMETHODCALLTYPE
        GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) override {
        // Each call hands out a fresh iterator starting at the first header.
        return header_iterator(headers_, value);
    }

private:
    HeaderList headers_;
};

// Response headers the host may extend with AppendHeader; the list keeps insertion order and
// repeated names.
class ResponseHeaders final : public Com<ICoreWebView2HttpResponseHeaders, IID_ICoreWebView2HttpResponseHeaders> {
public:
    explicit ResponseHeaders(HeaderList headers) : headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override {
        return contains_header(headers_, name, value);
    }
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
        return get_header(headers_, name, value);
    }
    HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** value) override {
        return header_iterator(headers_named(headers_, name), value);
    }
    HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) override {
        return header_iterator(headers_, value);
    }

private:
    HeaderList headers_;
};

// A response the host can edit through its put_ methods; describe_response later reads it back
// through the same interface.
class WebResourceResponse final : public Com<ICoreWebView2WebResourceResponse, IID_ICoreWebView2WebResourceResponse> {
public:
    WebResourceResponse(IStream* content, int status, std::wstring reason, HeaderList headers);
    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override { return content_.copy_to(content); }
    HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) override {
        return headers_.copy_to(headers);
    }
    HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override;
    HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override;
    HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override { return out_string(reason, reason_); }
    HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override;

private:
    // May be empty; describe_response then reports an empty body.
    Ref<IStream> content_;
    // Stored as given; no range is checked.
    int status_;
    std::wstring reason_;
    // Created once in the constructor and never replaced, so every get_Headers call returns the
    // same object and its appended headers persist.
    Ref<ResponseHeaders> headers_;
};

// What a response answers, read through its interfaces as the runtime would: {status, reason, headers,
// body_base64}. The content is read from the stream's current position, without seeking.
nlohmann::json describe_response(ICoreWebView2WebResourceResponse* response);

// A request whose URI and method are fixed at construction; its headers start empty.
class WebResourceRequest final : public Com<ICoreWebView2WebResourceRequest, IID_ICoreWebView2WebResourceRequest> {
public:
    WebResourceRequest(std::wstring uri, std::wstring method)
        : uri_(std::move(uri)),
          method_(std::move(method)),
          headers_(Ref<RequestHeaders>::adopt(new RequestHeaders({}))) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return out_string(uri, uri_); }
    HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2WebResourceRequest, put_Uri) HRESULT STDMETHODCALLTYPE
        get_Method(LPWSTR* method) override {
        return out_string(method, method_);
    }
    HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2WebResourceRequest, put_Method) HRESULT STDMETHODCALLTYPE
        get_Content(IStream**) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2WebResourceRequest, get_Content) HRESULT STDMETHODCALLTYPE
        put_Content(IStream*) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2WebResourceRequest, put_Content) HRESULT STDMETHODCALLTYPE
        get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
        return headers_.copy_to(headers);
    }

private:
    std::wstring uri_;
    std::wstring method_;
    Ref<RequestHeaders> headers_;
};

// Arguments for one resource request: the host reads the request and may assign a response,
// possibly later under a deferral.
class WebResourceRequestedArgs final
    : public Com<ICoreWebView2WebResourceRequestedEventArgs, IID_ICoreWebView2WebResourceRequestedEventArgs> {
public:
    WebResourceRequestedArgs(std::wstring uri, std::wstring method, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context)
        : request_(Ref<WebResourceRequest>::adopt(new WebResourceRequest(std::move(uri), std::move(method)))),
          context_(context) {}
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
        return request_.copy_to(request);
    }
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override {
        return response_.copy_to(response);
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
        response_ = response;
        return S_OK;
    }
    // Passes this args object as the owner, so each deferral keeps it, and deferrals_ inside it,
    // alive.
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
        return deferrals_.hand_out(this, deferral);
    }
    HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override;

    // Lets the fake wait on the handlers' deferrals before reading the response.
    Deferrals& deferrals() { return deferrals_; }
    // The response the host assigned, or null when none was set.
    ICoreWebView2WebResourceResponse* response() const { return response_.get(); }

private:
    Ref<WebResourceRequest> request_;
    Ref<ICoreWebView2WebResourceResponse> response_;
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_;
    Deferrals deferrals_;
};

// Arguments for a starting navigation; the host's decision is read back through cancelled().
class NavigationStartingArgs final
    : public Com<ICoreWebView2NavigationStartingEventArgs, IID_ICoreWebView2NavigationStartingEventArgs> {
public:
    NavigationStartingArgs(std::wstring uri, bool user_initiated, bool redirected, UINT64 id)
        : uri_(std::move(uri)), user_initiated_(user_initiated), redirected_(redirected), id_(id) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return out_string(uri, uri_); }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders**) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2NavigationStartingEventArgs, get_RequestHeaders) HRESULT STDMETHODCALLTYPE
        get_Cancel(BOOL* cancel) override;
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        // Any nonzero BOOL counts as true.
        cancel_ = cancel != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;
    bool cancelled() const { return cancel_; }

private:
    std::wstring uri_;
    bool user_initiated_;
    bool redirected_;
    UINT64 id_;
    // The navigation proceeds unless a handler sets Cancel.
    bool cancel_ = false;
};

class ContentLoadingArgs final
    : public Com<ICoreWebView2ContentLoadingEventArgs, IID_ICoreWebView2ContentLoadingEventArgs> {
public:
    ContentLoadingArgs(bool error_page, UINT64 id) : error_page_(error_page), id_(id) {}
    HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;

private:
    bool error_page_;
    UINT64 id_;
};

class SourceChangedArgs final
    : public Com<ICoreWebView2SourceChangedEventArgs, IID_ICoreWebView2SourceChangedEventArgs> {
public:
    explicit SourceChangedArgs(bool new_document) : new_document_(new_document) {}
    HRESULT STDMETHODCALLTYPE get_IsNewDocument(BOOL* value) override;

private:
    bool new_document_;
};

class NavigationCompletedArgs final
    : public Com<ICoreWebView2NavigationCompletedEventArgs, IID_ICoreWebView2NavigationCompletedEventArgs> {
public:
    NavigationCompletedArgs(COREWEBVIEW2_WEB_ERROR_STATUS status, bool success, UINT64 id)
        : status_(status), success_(success), id_(id) {}
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override;
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;

private:
    COREWEBVIEW2_WEB_ERROR_STATUS status_;
    bool success_;
    UINT64 id_;
};

// Message arguments; whether a string form exists depends on the text passed in, see
// TryGetWebMessageAsString.
class WebMessageReceivedArgs final
    : public Com<ICoreWebView2WebMessageReceivedEventArgs, IID_ICoreWebView2WebMessageReceivedEventArgs> {
public:
    // `text` is set for a string message; `json` is the message as JSON text either way.
    WebMessageReceivedArgs(std::wstring source, std::optional<std::wstring> text, std::wstring json)
        : source_(std::move(source)), text_(std::move(text)), json_(std::move(json)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override { return out_string(source, source_); }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override { return out_string(json, json_); }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override;

private:
    std::wstring source_;
    // Empty for a non-string message, which makes TryGetWebMessageAsString fail.
    std::optional<std::wstring> text_;
    std::wstring json_;
};

// New-window arguments; the fake reads back whether the host marked it handled or supplied its own
// window.
class NewWindowRequestedArgs final
    : public Com<ICoreWebView2NewWindowRequestedEventArgs, IID_ICoreWebView2NewWindowRequestedEventArgs> {
public:
    NewWindowRequestedArgs(std::wstring uri, bool user_initiated)
        : uri_(std::move(uri)), user_initiated_(user_initiated) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return out_string(uri, uri_); }
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* new_window) override {
        new_window_ = new_window;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** new_window) override {
        return new_window_.copy_to(new_window);
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        handled_ = handled != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override;
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
        return deferrals_.hand_out(this, deferral);
    }
    HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures**) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2NewWindowRequestedEventArgs, get_WindowFeatures)

            Deferrals& deferrals() {
        return deferrals_;
    }
    bool handled() const { return handled_; }
    // True once a handler has stored a window through put_NewWindow.
    bool new_window_set() const { return static_cast<bool>(new_window_); }

private:
    std::wstring uri_;
    bool user_initiated_;
    Ref<ICoreWebView2> new_window_;
    bool handled_ = false;
    Deferrals deferrals_;
};

// Permission arguments; the host's answer is the state, which stays DEFAULT until a handler sets
// it.
class PermissionRequestedArgs final
    : public Com<ICoreWebView2PermissionRequestedEventArgs, IID_ICoreWebView2PermissionRequestedEventArgs> {
public:
    PermissionRequestedArgs(std::wstring uri, COREWEBVIEW2_PERMISSION_KIND kind, bool user_initiated)
        : uri_(std::move(uri)), kind_(kind), user_initiated_(user_initiated) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return out_string(uri, uri_); }
    HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* kind) override;
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_PERMISSION_STATE* state) override;
    HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE state) override {
        state_ = state;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
        return deferrals_.hand_out(this, deferral);
    }

    Deferrals& deferrals() { return deferrals_; }
    COREWEBVIEW2_PERMISSION_STATE state() const { return state_; }

private:
    std::wstring uri_;
    COREWEBVIEW2_PERMISSION_KIND kind_;
    bool user_initiated_;
    COREWEBVIEW2_PERMISSION_STATE state_ = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
    Deferrals deferrals_;
};

// Script dialog arguments; Accept and put_ResultText record the host's answer for the fake to read
// through accepted() and result_text().
class ScriptDialogOpeningArgs final
    : public Com<ICoreWebView2ScriptDialogOpeningEventArgs, IID_ICoreWebView2ScriptDialogOpeningEventArgs> {
public:
    ScriptDialogOpeningArgs(std::wstring uri, COREWEBVIEW2_SCRIPT_DIALOG_KIND kind, std::wstring message,
                            std::wstring default_text)
        : uri_(std::move(uri)), kind_(kind), message_(std::move(message)), default_text_(std::move(default_text)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return out_string(uri, uri_); }
    HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_SCRIPT_DIALOG_KIND* kind) override;
    HRESULT STDMETHODCALLTYPE get_Message(LPWSTR* message) override { return out_string(message, message_); }
    HRESULT STDMETHODCALLTYPE Accept() override {
        accepted_ = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_DefaultText(LPWSTR* text) override { return out_string(text, default_text_); }
    HRESULT STDMETHODCALLTYPE get_ResultText(LPWSTR* text) override { return out_string(text, result_text_); }
    HRESULT STDMETHODCALLTYPE put_ResultText(LPCWSTR text) override {
        result_text_ = wide_or_empty(text);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
        return deferrals_.hand_out(this, deferral);
    }

    Deferrals& deferrals() { return deferrals_; }
    bool accepted() const { return accepted_; }
    const std::wstring& result_text() const { return result_text_; }

private:
    std::wstring uri_;
    COREWEBVIEW2_SCRIPT_DIALOG_KIND kind_;
    std::wstring message_;
    std::wstring default_text_;
    std::wstring result_text_;
    // Only Accept sets this, and nothing clears it again.
    bool accepted_ = false;
    Deferrals deferrals_;
};

class ProcessFailedArgs final
    : public Com<ICoreWebView2ProcessFailedEventArgs, IID_ICoreWebView2ProcessFailedEventArgs> {
public:
    explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind_(kind) {}
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override;

private:
    COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

// Accelerator key arguments; the physical key status is decoded from lparam_ on each call, not
// stored.
class AcceleratorKeyPressedArgs final
    : public Com<ICoreWebView2AcceleratorKeyPressedEventArgs, IID_ICoreWebView2AcceleratorKeyPressedEventArgs> {
public:
    AcceleratorKeyPressedArgs(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtual_key, INT lparam)
        : kind_(kind), virtual_key_(virtual_key), lparam_(lparam) {}
    HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) override;
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* virtual_key) override;
    HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lparam) override;
    HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* status) override;
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override;
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        handled_ = handled != FALSE;
        return S_OK;
    }
    bool handled() const { return handled_; }

private:
    COREWEBVIEW2_KEY_EVENT_KIND kind_;
    UINT virtual_key_;
    // The raw lParam of the key message, as given to the constructor.
    INT lparam_;
    bool handled_ = false;
};

}  // namespace fake_webview2
