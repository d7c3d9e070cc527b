/*
 * Builds the options object handed to the WebView2 runtime when an environment is made, and strips
 * WEBVIEW2_ variables from the process beforehand. EnvironmentOptions is a hand-counted COM object
 * that answers for two options interfaces and keeps plain strings, one set of them for each getter
 * and setter pair. Its constructor makes a single SchemeRegistration for the local origin's
 * scheme, and GetCustomSchemeRegistrations hands that one out in a task-allocated array.
 * clear_runtime_overrides walks the environment block, gathers matching names, and deletes them
 * only after the block is freed.
 */
#include "shell/webview2/environment_options.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "shell/local_origin.hpp"
#include "shell/webview2/runtime.hpp"

namespace shell::webview2 {

namespace {

// One scheme's registration, answering the runtime's queries from three fields; its
// allowed-origins list stays empty, since only GetAllowedOrigins reads it and SetAllowedOrigins
// refuses.
class SchemeRegistration : public ComObject<ICoreWebView2CustomSchemeRegistration> {
public:
    explicit SchemeRegistration(std::wstring scheme)
        : ComObject(IID_ICoreWebView2CustomSchemeRegistration), scheme_(std::move(scheme)) {}

    HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override { return task_copy(scheme_, name); }
    HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* value) override {
        if (value == nullptr) return E_POINTER;
        *value = secure_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL value) override {
        secure_ = value;
        return S_OK;
    }
    // Reports an empty list: a count of 0 and a null array, so the caller has nothing to free.
    HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override {
        if (count == nullptr || origins == nullptr) return E_POINTER;
        *count = 0;
        *origins = nullptr;
        return S_OK;
    }
    // The registration allows no other origin, whatever is asked.
    HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32, LPCWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* value) override {
        if (value == nullptr) return E_POINTER;
        *value = authority_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL value) override {
        authority_ = value;
        return S_OK;
    }

private:
    std::wstring scheme_;
    // Both flags start TRUE, so the local scheme is secure and carries a host unless the runtime
    // writes otherwise through the put methods.
    BOOL secure_ = TRUE;
    BOOL authority_ = TRUE;
};

// Both bases share one reference count, references_, and one object; QueryInterface casts to the
// base asked for so the caller gets that base's vtable.
class EnvironmentOptions : public ICoreWebView2EnvironmentOptions, public ICoreWebView2EnvironmentOptions4 {
public:
    EnvironmentOptions() {
        schemes_.push_back(Com<ICoreWebView2CustomSchemeRegistration>::adopt(
            new SchemeRegistration(lib::text::to_wide(local_origin_scheme))));
    }
    virtual ~EnvironmentOptions() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (out == nullptr) return E_POINTER;
        // IUnknown always maps to the first base, so every query for it yields the same pointer,
        // as COM identity requires.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions)) {
            *out = static_cast<ICoreWebView2EnvironmentOptions*>(this);
        } else if (IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions4)) {
            *out = static_cast<ICoreWebView2EnvironmentOptions4*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // The count starts at 1, so client_environment_options adopts the constructor's reference
    // without an extra AddRef.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        // The object deletes itself when the last reference goes; `left` is read before that,
        // because members are gone afterwards.
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
        return task_copy(arguments_, value);
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
        // A null argument is stored as the empty string, so the getter never has a null to copy.
        arguments_ = value ? value : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return task_copy(language_, value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
        language_ = value ? value : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return task_copy(target_version_, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
        target_version_ = value ? value : L"";
        return S_OK;
    }
    // Single sign-on is always reported off, and the setter refuses any change.
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
        if (allow == nullptr) return E_POINTER;
        *allow = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return E_NOTIMPL; }

    // With the one registration from the constructor, the array has one entry.
    HRESULT STDMETHODCALLTYPE
    GetCustomSchemeRegistrations(UINT32* count, ICoreWebView2CustomSchemeRegistration*** registrations) override {
        if (count == nullptr || registrations == nullptr) return E_POINTER;
        // The caller frees the array with CoTaskMemFree and releases each entry.
        auto* array = static_cast<ICoreWebView2CustomSchemeRegistration**>(
            CoTaskMemAlloc(sizeof(ICoreWebView2CustomSchemeRegistration*) * schemes_.size()));
        if (array == nullptr) return E_OUTOFMEMORY;
        // Each entry gets its own reference, so the caller's Release leaves schemes_' reference
        // intact.
        for (std::size_t i = 0; i < schemes_.size(); ++i) {
            array[i] = schemes_[i].get();
            array[i]->AddRef();
        }
        *count = static_cast<UINT32>(schemes_.size());
        *registrations = array;
        return S_OK;
    }
    // The client's registrations are fixed.
    HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(UINT32, ICoreWebView2CustomSchemeRegistration**) override {
        return E_NOTIMPL;
    }

private:
    std::atomic<ULONG> references_{1};
    std::wstring arguments_;
    // Empty: the system's language.
    std::wstring language_;
    // The oldest runtime that the client works with.
    std::wstring target_version_ = minimum_runtime_version;
    std::vector<Com<ICoreWebView2CustomSchemeRegistration>> schemes_;
};

}  // namespace

// Names are gathered first and removed in a second pass, once the block is freed, so the walk
// never runs over a block that is being changed.
void clear_runtime_overrides() {
    std::vector<std::wstring> names;
    if (LPWCH block = GetEnvironmentStringsW()) {
        // The block is NUL-terminated entries ending in an empty one; wcslen + 1 steps past each
        // entry's terminator.
        for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
            const std::wstring_view text(entry);
            // Entries such as "=C:=C:\" name a drive's folder, not a variable.
            const auto equals = text.find(L'=', 1);
            if (equals == std::wstring_view::npos) continue;
            const std::wstring name(text.substr(0, equals));
            // A case-insensitive ordinal match on the first nine characters, the length of
            // "WEBVIEW2_", so "WebView2_Foo" is removed too; shorter names are skipped.
            if (name.size() >= 9 && CompareStringOrdinal(name.c_str(), 9, L"WEBVIEW2_", 9, TRUE) == CSTR_EQUAL)
                names.push_back(name);
        }
        FreeEnvironmentStringsW(block);
    }
    // A null value deletes the variable from the process's environment.
    for (const auto& name : names) SetEnvironmentVariableW(name.c_str(), nullptr);
}

Com<ICoreWebView2EnvironmentOptions> client_environment_options() {
    return Com<ICoreWebView2EnvironmentOptions>::adopt(new EnvironmentOptions());
}

}  // namespace shell::webview2
