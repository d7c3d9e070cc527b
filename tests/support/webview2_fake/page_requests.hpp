/*
 * Declares the event-argument objects that handlers of downloads, authentication challenges,
 * save-as prompts and external-scheme launches receive and change. Each object holds the values
 * passed to its constructor and exposes them through the SDK getters, and its putters store a
 * handler's decisions. Each object also owns a Deferrals member, so handlers can take deferrals
 * from it. After those deferrals settle, web_view.cpp reads the final choices through the plain
 * accessors (cancelled, handled, path, response) and builds a JSON answer from them. Boolean
 * putters store any nonzero BOOL as true. The path putters refuse null, but the credential putters
 * pass null to wide_or_empty.
 */
#pragma once

// The event arguments of a page's requests that leave the page: a download, a server's authentication
// challenge, a save-as and the start of another program for an external scheme.
#include <string>

#include "tests/support/webview2_fake/com.hpp"
#include "tests/support/webview2_fake/event_args.hpp"

namespace fake_webview2 {

// Starts with the path given by the fake as its result file path. Handlers may replace that path,
// cancel, or mark the download handled. The download answer in web_view.cpp reads all three and
// writes the content to whichever path is left.
class DownloadStartingArgs final
    : public Com<ICoreWebView2DownloadStartingEventArgs, IID_ICoreWebView2DownloadStartingEventArgs> {
public:
    explicit DownloadStartingArgs(std::wstring path) : path_(std::move(path)) {}
    // No stored value backs this getter. Its body is whatever FAKE_WEBVIEW2_LOUD expands to for
    // this interface and method.
    HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation**) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2DownloadStartingEventArgs, get_DownloadOperation);
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override { return out_bool(cancel, cancel_); }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        // Any nonzero BOOL counts as true, so a handler that passes -1 still cancels. get_Cancel
        // reads the value back from the stored bool.
        cancel_ = cancel != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) override { return out_string(path, path_); }
    HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR path) override {
        // Null is refused with E_INVALIDARG and the earlier path is kept. An empty string is
        // accepted and becomes the path that the download answer tries to write to.
        if (path == nullptr) return E_INVALIDARG;
        path_ = path;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override { return out_bool(handled, handled_); }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        // Only matters when the download is not cancelled: in that case, handled suppresses the
        // dialog field of the answer.
        handled_ = handled != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
        // Deferrals are handed out from this object's own member. The fake waits on that member
        // through deferrals().when_settled before it reads any choice, so a handler that holds a
        // deferral can still change these args until it completes it.
        return deferrals_.hand_out(this, deferral);
    }

    // These accessors are for the fake's side, not for COM. They return the handlers' final
    // choices directly, with no HRESULT and no out-parameter.
    Deferrals& deferrals() { return deferrals_; }
    bool cancelled() const { return cancel_; }
    bool handled() const { return handled_; }
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
    bool cancel_ = false;
    bool handled_ = false;
    Deferrals deferrals_;
};

// Holds the credentials that handlers write. Both fields start empty. The authentication answer
// counts credentials as present when either field is non-empty.
class BasicAuthenticationResponse final
    : public Com<ICoreWebView2BasicAuthenticationResponse, IID_ICoreWebView2BasicAuthenticationResponse> {
public:
    HRESULT STDMETHODCALLTYPE get_UserName(LPWSTR* name) override { return out_string(name, user_name_); }
    HRESULT STDMETHODCALLTYPE put_UserName(LPCWSTR name) override {
        // Null goes through wide_or_empty instead of being refused, unlike the path putters in
        // this header.
        user_name_ = wide_or_empty(name);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Password(LPWSTR* password) override { return out_string(password, password_); }
    HRESULT STDMETHODCALLTYPE put_Password(LPCWSTR password) override {
        password_ = wide_or_empty(password);
        return S_OK;
    }

    const std::wstring& user_name() const { return user_name_; }
    const std::wstring& password() const { return password_; }

private:
    std::wstring user_name_;
    std::wstring password_;
};

class BasicAuthenticationRequestedArgs final : public Com<ICoreWebView2BasicAuthenticationRequestedEventArgs,
                                                          IID_ICoreWebView2BasicAuthenticationRequestedEventArgs> {
public:
    // The response object is made once per args object, and no member ever replaces it. So every
    // get_Response hands out the same object, and whatever one handler writes is seen by later
    // handlers and by response().
    BasicAuthenticationRequestedArgs(std::wstring uri, std::wstring challenge)
        : uri_(std::move(uri)),
          challenge_(std::move(challenge)),
          response_(Ref<BasicAuthenticationResponse>::adopt(new BasicAuthenticationResponse())) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return out_string(uri, uri_); }
    HRESULT STDMETHODCALLTYPE get_Challenge(LPWSTR* challenge) override { return out_string(challenge, challenge_); }
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2BasicAuthenticationResponse** response) override {
        // The same response object backs every call.
        return response_.copy_to(response);
    }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override { return out_bool(cancel, cancel_); }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        cancel_ = cancel != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
        return deferrals_.hand_out(this, deferral);
    }

    Deferrals& deferrals() { return deferrals_; }
    bool cancelled() const { return cancel_; }
    // Dereferences the response made in the constructor. No member ever resets it, so the pointer
    // held here is the one created there.
    const BasicAuthenticationResponse& response() const { return *response_.get(); }

private:
    std::wstring uri_;
    std::wstring challenge_;
    Ref<BasicAuthenticationResponse> response_;
    bool cancel_ = false;
    Deferrals deferrals_;
};

// The MIME type is read-only. Kind and AllowReplace are stored so that handlers can read them
// back, but the fake's save-as answer uses only cancel, suppress and the path.
class SaveAsUIShowingArgs final
    : public Com<ICoreWebView2SaveAsUIShowingEventArgs, IID_ICoreWebView2SaveAsUIShowingEventArgs> {
public:
    SaveAsUIShowingArgs(std::wstring mime_type, std::wstring path)
        : mime_type_(std::move(mime_type)), path_(std::move(path)) {}
    HRESULT STDMETHODCALLTYPE get_ContentMimeType(LPWSTR* value) override { return out_string(value, mime_type_); }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override { return out_bool(cancel, cancel_); }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        cancel_ = cancel != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_SuppressDefaultDialog(BOOL* value) override { return out_bool(value, suppress_); }
    HRESULT STDMETHODCALLTYPE put_SuppressDefaultDialog(BOOL value) override {
        suppress_ = value != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_SaveAsFilePath(LPWSTR* value) override { return out_string(value, path_); }
    HRESULT STDMETHODCALLTYPE put_SaveAsFilePath(LPCWSTR value) override {
        // Null is refused and leaves the earlier path in place. The path is reported in the answer
        // whether or not the dialog is suppressed.
        if (value == nullptr) return E_INVALIDARG;
        path_ = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_AllowReplace(BOOL* value) override { return out_bool(value, allow_replace_); }
    HRESULT STDMETHODCALLTYPE put_AllowReplace(BOOL value) override {
        allow_replace_ = value != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_SAVE_AS_KIND* value) override {
        // Unlike the other getters here, this one checks its pointer itself, returning E_POINTER
        // for null.
        if (value == nullptr) return E_POINTER;
        *value = kind_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Kind(COREWEBVIEW2_SAVE_AS_KIND value) override {
        kind_ = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
        return deferrals_.hand_out(this, deferral);
    }

    Deferrals& deferrals() { return deferrals_; }
    bool cancelled() const { return cancel_; }
    bool suppressed() const { return suppress_; }
    const std::wstring& path() const { return path_; }

private:
    std::wstring mime_type_;
    std::wstring path_;
    bool cancel_ = false;
    bool suppress_ = false;
    bool allow_replace_ = false;
    // The default kind until a handler changes it.
    COREWEBVIEW2_SAVE_AS_KIND kind_ = COREWEBVIEW2_SAVE_AS_KIND_DEFAULT;
    Deferrals deferrals_;
};

// The URI, origin and user-initiated flag are fixed at construction. Cancel is the only writable
// property, and it alone decides the answer's dialog field.
class LaunchingExternalUriSchemeArgs final : public Com<ICoreWebView2LaunchingExternalUriSchemeEventArgs,
                                                        IID_ICoreWebView2LaunchingExternalUriSchemeEventArgs> {
public:
    LaunchingExternalUriSchemeArgs(std::wstring uri, std::wstring origin, bool user_initiated)
        : uri_(std::move(uri)), origin_(std::move(origin)), user_initiated_(user_initiated) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return out_string(uri, uri_); }
    HRESULT STDMETHODCALLTYPE get_InitiatingOrigin(LPWSTR* origin) override { return out_string(origin, origin_); }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override { return out_bool(value, user_initiated_); }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override { return out_bool(cancel, cancel_); }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        cancel_ = cancel != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
        return deferrals_.hand_out(this, deferral);
    }

    Deferrals& deferrals() { return deferrals_; }
    bool cancelled() const { return cancel_; }

private:
    std::wstring uri_;
    std::wstring origin_;
    // Has no default initialiser; the only constructor always sets it.
    bool user_initiated_;
    bool cancel_ = false;
    Deferrals deferrals_;
};

}  // namespace fake_webview2
