/*
 * Declares the settings class, which derives from ICoreWebView2Settings7 and passes Com the IID of
 * every settings version from one to seven. Each boolean property is a get_/put_ pair generated by
 * FAKE_WEBVIEW2_FLAG. The pair forwards the COM method's name, used for the thread error, and the
 * property name, used as the map key, to one private getter and one private putter. The web view
 * reads current values through flag() and hidden_pdf_toolbar_items(), which skip the UI-thread
 * check that the COM methods make.
 */
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/webview2_fake/com.hpp"

namespace fake_webview2 {

// The web view's settings as plain stored values, with the runtime's defaults; every put_ records the whole set.
class Settings final : public Com<ICoreWebView2Settings7, IID_ICoreWebView2Settings, IID_ICoreWebView2Settings2,
                                  IID_ICoreWebView2Settings3, IID_ICoreWebView2Settings4, IID_ICoreWebView2Settings5,
                                  IID_ICoreWebView2Settings6, IID_ICoreWebView2Settings7> {
public:
    Settings();
    // Keyed by the SDK's property names.
    nlohmann::json to_json() const;
    // Throws std::out_of_range for any name that the constructor did not put in the map.
    bool flag(const std::string& name) const { return flags_.at(name); }
    unsigned hidden_pdf_toolbar_items() const { return hidden_pdf_toolbar_items_; }

// For IsScriptEnabled this expands to get_IsScriptEnabled and put_IsScriptEnabled. They pass
// "get_IsScriptEnabled" or "put_IsScriptEnabled" as the method name and "IsScriptEnabled" as the
// key. That key must match an entry made in Settings().
#define FAKE_WEBVIEW2_FLAG(name)                                                                                \
    HRESULT STDMETHODCALLTYPE get_##name(BOOL* value) override { return get_flag("get_" #name, #name, value); } \
    HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override { return put_flag("put_" #name, #name, value); }
    FAKE_WEBVIEW2_FLAG(IsScriptEnabled)
    FAKE_WEBVIEW2_FLAG(IsWebMessageEnabled)
    FAKE_WEBVIEW2_FLAG(AreDefaultScriptDialogsEnabled)
    FAKE_WEBVIEW2_FLAG(IsStatusBarEnabled)
    FAKE_WEBVIEW2_FLAG(AreDevToolsEnabled)
    FAKE_WEBVIEW2_FLAG(AreDefaultContextMenusEnabled)
    FAKE_WEBVIEW2_FLAG(AreHostObjectsAllowed)
    FAKE_WEBVIEW2_FLAG(IsZoomControlEnabled)
    FAKE_WEBVIEW2_FLAG(IsBuiltInErrorPageEnabled)
    FAKE_WEBVIEW2_FLAG(AreBrowserAcceleratorKeysEnabled)
    FAKE_WEBVIEW2_FLAG(IsPasswordAutosaveEnabled)
    FAKE_WEBVIEW2_FLAG(IsGeneralAutofillEnabled)
    FAKE_WEBVIEW2_FLAG(IsPinchZoomEnabled)
    FAKE_WEBVIEW2_FLAG(IsSwipeNavigationEnabled)
#undef FAKE_WEBVIEW2_FLAG

    HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE get_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS* value) override;
    HRESULT STDMETHODCALLTYPE put_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS value) override;

private:
    HRESULT get_flag(const char* method, const char* name, BOOL* value) const;
    HRESULT put_flag(const char* method, const char* name, BOOL value);

    // Keyed by the names used in FAKE_WEBVIEW2_FLAG. No entry is ever added or removed after
    // construction.
    std::map<std::string, bool> flags_;
    std::wstring user_agent_;
    // Starts with no bits set, so pdf_toolbar lists every item until a put_ hides some.
    unsigned hidden_pdf_toolbar_items_ = COREWEBVIEW2_PDF_TOOLBAR_ITEMS_NONE;
};

}  // namespace fake_webview2
