/*
 * Implements the web view's settings object. Fourteen named boolean flags are kept in one map,
 * next to the user agent string and the hidden PDF toolbar bit mask. Every getter and putter first
 * checks that it is running on the UI thread, and fails through wrong_thread otherwise. The web
 * view reads the same stored values directly through flag() and hidden_pdf_toolbar_items(), so a
 * put_ takes effect at that reader's next check.
 */
#include "tests/support/webview2_fake/settings.hpp"

#include "tests/support/webview2_fake/control_channel.hpp"

namespace fake_webview2 {

// Every name that the header declares through FAKE_WEBVIEW2_FLAG needs an entry here. get_flag and
// put_flag use map::at, which throws std::out_of_range for a missing name. All flags start true
// except IsPasswordAutosaveEnabled.
Settings::Settings()
    : flags_{{"IsScriptEnabled", true},
             {"IsWebMessageEnabled", true},
             {"AreDefaultScriptDialogsEnabled", true},
             {"IsStatusBarEnabled", true},
             {"AreDevToolsEnabled", true},
             {"AreDefaultContextMenusEnabled", true},
             {"AreHostObjectsAllowed", true},
             {"IsZoomControlEnabled", true},
             {"IsBuiltInErrorPageEnabled", true},
             {"AreBrowserAcceleratorKeysEnabled", true},
             {"IsPasswordAutosaveEnabled", false},
             {"IsGeneralAutofillEnabled", true},
             {"IsPinchZoomEnabled", true},
             {"IsSwipeNavigationEnabled", true}},
      user_agent_(
          L"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
          L"Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0") {}

nlohmann::json Settings::to_json() const {
    // The map becomes a JSON object from flag name to boolean. The PDF mask is written as its
    // plain unsigned number, not as item names.
    nlohmann::json settings(flags_);
    settings["UserAgent"] = utf8(user_agent_);
    settings["HiddenPdfToolbarItems"] = hidden_pdf_toolbar_items_;
    return settings;
}

HRESULT Settings::get_flag(const char* method, const char* name, BOOL* value) const {
    // The thread check comes before the null check, so a null pointer passed from the wrong thread
    // still reports the wrong thread.
    if (!on_ui_thread()) return wrong_thread(method);
    if (value == nullptr) return E_POINTER;
    *value = flags_.at(name) ? TRUE : FALSE;
    return S_OK;
}

HRESULT Settings::put_flag(const char* method, const char* name, BOOL value) {
    if (!on_ui_thread()) return wrong_thread(method);
    // A BOOL needs no range check: any nonzero value is stored as true, and the recorded set shows
    // it as true.
    flags_.at(name) = value != FALSE;
    channel::record("settings", to_json());
    return S_OK;
}

HRESULT Settings::get_UserAgent(LPWSTR* value) {
    if (!on_ui_thread()) return wrong_thread("get_UserAgent");
    return out_string(value, user_agent_);
}

HRESULT Settings::put_UserAgent(LPCWSTR value) {
    if (!on_ui_thread()) return wrong_thread("put_UserAgent");
    // Null is refused and the old agent is kept, with nothing recorded. An empty string is
    // accepted.
    if (value == nullptr) return E_INVALIDARG;
    user_agent_ = value;
    channel::record("settings", to_json());
    return S_OK;
}

HRESULT Settings::get_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS* value) {
    if (!on_ui_thread()) return wrong_thread("get_HiddenPdfToolbarItems");
    if (value == nullptr) return E_POINTER;
    *value = static_cast<COREWEBVIEW2_PDF_TOOLBAR_ITEMS>(hidden_pdf_toolbar_items_);
    return S_OK;
}

HRESULT Settings::put_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS value) {
    if (!on_ui_thread()) return wrong_thread("put_HiddenPdfToolbarItems");
    // Stored as a plain bit mask, so any mix of item bits, including bits with no name, is kept
    // and read back unchanged.
    hidden_pdf_toolbar_items_ = static_cast<unsigned>(value);
    channel::record("settings", to_json());
    return S_OK;
}
}  // namespace fake_webview2
