#pragma once

// The event arguments of a page's requests that leave the page: a download and a server's authentication
// challenge.
#include <string>

#include "tests/support/webview2_fake/com.hpp"
#include "tests/support/webview2_fake/event_args.hpp"

namespace fake_webview2 {

class DownloadStartingArgs final
    : public Com<ICoreWebView2DownloadStartingEventArgs, IID_ICoreWebView2DownloadStartingEventArgs> {
public:
    explicit DownloadStartingArgs(std::wstring path) : path_(std::move(path)) {}
    HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation**) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2DownloadStartingEventArgs, get_DownloadOperation);
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override { return out_bool(cancel, cancel_); }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        cancel_ = cancel != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) override { return out_string(path, path_); }
    HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR path) override {
        if (path == nullptr) return E_INVALIDARG;
        path_ = path;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override { return out_bool(handled, handled_); }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        handled_ = handled != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
        return deferrals_.hand_out(this, deferral);
    }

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

class BasicAuthenticationResponse final
    : public Com<ICoreWebView2BasicAuthenticationResponse, IID_ICoreWebView2BasicAuthenticationResponse> {
public:
    HRESULT STDMETHODCALLTYPE get_UserName(LPWSTR* name) override { return out_string(name, user_name_); }
    HRESULT STDMETHODCALLTYPE put_UserName(LPCWSTR name) override {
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
    BasicAuthenticationRequestedArgs(std::wstring uri, std::wstring challenge)
        : uri_(std::move(uri)),
          challenge_(std::move(challenge)),
          response_(Ref<BasicAuthenticationResponse>::adopt(new BasicAuthenticationResponse())) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return out_string(uri, uri_); }
    HRESULT STDMETHODCALLTYPE get_Challenge(LPWSTR* challenge) override { return out_string(challenge, challenge_); }
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2BasicAuthenticationResponse** response) override {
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
    const BasicAuthenticationResponse& response() const { return *response_.get(); }

private:
    std::wstring uri_;
    std::wstring challenge_;
    Ref<BasicAuthenticationResponse> response_;
    bool cancel_ = false;
    Deferrals deferrals_;
};

}  // namespace fake_webview2
