// The loader's three exports. The IIDs of the SDK's interfaces are defined here, once for the DLL.
#include <initguid.h>

#include "WebView2.h"

// The rest of the DLL's headers come after the one that defines the IIDs.
#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <map>
#include <string_view>
#include <vector>

#include "tests/support/webview2_fake/commands.hpp"
#include "tests/support/webview2_fake/control_channel.hpp"
#include "tests/support/webview2_fake/environment.hpp"
#include "tests/support/webview2_fake/ui_thread.hpp"

namespace fake_webview2 {
namespace {

// Null text becomes JSON null, so the record keeps its key when the host passed no folder.
nlohmann::json text_or_null(LPCWSTR text) { return text ? nlohmann::json(utf8(text)) : nlohmann::json(); }

// Calls the given string getter; a failed call or a null string both give JSON null, otherwise the
// string goes through taken_string and is stored as UTF-8.
template <typename Object>
nlohmann::json option_text(Object* object, HRESULT (STDMETHODCALLTYPE Object::*getter)(LPWSTR*)) {
    LPWSTR text = nullptr;
    if (FAILED((object->*getter)(&text))) return nullptr;
    return text ? nlohmann::json(utf8(taken_string(text))) : nlohmann::json();
}

// A failed getter gives null, so a missing answer stays distinct from false.
template <typename Object>
nlohmann::json option_flag(Object* object, HRESULT (STDMETHODCALLTYPE Object::*getter)(BOOL*)) {
    BOOL flag = FALSE;
    if (FAILED((object->*getter)(&flag))) return nullptr;
    return flag != FALSE;
}

// The origins array is freed after its entries are taken; if GetAllowedOrigins fails the list
// stays empty.
nlohmann::json scheme_json(ICoreWebView2CustomSchemeRegistration* scheme) {
    nlohmann::json origins = nlohmann::json::array();
    UINT32 count = 0;
    LPWSTR* list = nullptr;
    if (SUCCEEDED(scheme->GetAllowedOrigins(&count, &list)) && list) {
        for (UINT32 i = 0; i < count; ++i) origins.push_back(utf8(taken_string(list[i])));
        CoTaskMemFree(list);
    }
    using Scheme = ICoreWebView2CustomSchemeRegistration;
    return {{"scheme", option_text(scheme, &Scheme::get_SchemeName)},
            {"treat_as_secure", option_flag(scheme, &Scheme::get_TreatAsSecure)},
            {"has_authority", option_flag(scheme, &Scheme::get_HasAuthorityComponent)},
            {"allowed_origins", origins}};
}

nlohmann::json hello_from_host(PCWSTR browser_folder, PCWSTR user_data_folder,
                               ICoreWebView2EnvironmentOptions* options);

// How many upcoming environment creations should fail, set by fail_next_environments.
unsigned environment_failures = 0;
// The HRESULT those failures deliver to the host's handler.
HRESULT environment_failure = S_OK;

// The WEBVIEW2_* variables of the process's environment, which the runtime's loader reads at this call.
std::map<std::string, std::string> runtime_overrides() {
    std::map<std::string, std::string> found;
    LPWCH block = GetEnvironmentStringsW();
    if (block == nullptr) return found;
    // The block is a run of null-terminated entries that ends with an empty one.
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::wstring_view text(entry);
        // Searching from index 1 keeps a leading '=' in the name, so entries such as the per-drive
        // directory ones are not split there.
        const auto equals = text.find(L'=', 1);
        if (equals == std::wstring_view::npos) continue;
        std::wstring name(text.substr(0, equals));
        // Environment names ignore case on Windows, so names are upper-cased before the prefix
        // check; webview2_user_data_folder counts too.
        std::transform(name.begin(), name.end(), name.begin(), [](wchar_t c) { return std::towupper(c); });
        if (name.rfind(L"WEBVIEW2_", 0) == 0) found[utf8(name)] = utf8(std::wstring(text.substr(equals + 1)));
    }
    FreeEnvironmentStringsW(block);
    return found;
}

// The hello record: the environment's folders and what the host's options object answers, with the overrides
// applied as the runtime applies them (the folders replaced, the arguments appended).
nlohmann::json hello(PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options) {
    const auto overrides = runtime_overrides();
    nlohmann::json applied = hello_from_host(browser_folder, user_data_folder, options);
    applied["overrides"] = overrides;
    if (const auto folder = overrides.find("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"); folder != overrides.end()) {
        applied["browser_folder"] = folder->second;
    }
    if (const auto folder = overrides.find("WEBVIEW2_USER_DATA_FOLDER"); folder != overrides.end()) {
        applied["user_data_folder"] = folder->second;
    }
    if (const auto extra = overrides.find("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"); extra != overrides.end()) {
        const auto& given = applied["additional_browser_arguments"];
        const std::string before = given.is_string() ? given.get<std::string>() : "";
        // Example: host arguments "--a" and override "--b" give "--a --b"; with no host arguments,
        // or empty ones, the override alone is used.
        applied["additional_browser_arguments"] = before.empty() ? extra->second : before + " " + extra->second;
    }
    return applied;
}

// The folders and what the host's options object answers.
nlohmann::json hello_from_host(PCWSTR browser_folder, PCWSTR user_data_folder,
                               ICoreWebView2EnvironmentOptions* options) {
    // Every key starts out present, most as null, so the record has the same shape whether or not
    // options were given.
    nlohmann::json fields = {{"pid", GetCurrentProcessId()},
                             {"browser_folder", text_or_null(browser_folder)},
                             {"user_data_folder", text_or_null(user_data_folder)},
                             {"additional_browser_arguments", nullptr},
                             {"language", nullptr},
                             {"target_version", nullptr},
                             {"allow_single_sign_on", nullptr},
                             {"custom_schemes", nlohmann::json::array()}};
    if (options == nullptr) return fields;
    using Options = ICoreWebView2EnvironmentOptions;
    fields["additional_browser_arguments"] = option_text(options, &Options::get_AdditionalBrowserArguments);
    fields["language"] = option_text(options, &Options::get_Language);
    fields["target_version"] = option_text(options, &Options::get_TargetCompatibleBrowserVersion);
    fields["allow_single_sign_on"] = option_flag(options, &Options::get_AllowSingleSignOnUsingOSPrimaryAccount);
    ICoreWebView2EnvironmentOptions4* options4 = nullptr;
    // Custom schemes come only through the Options4 interface; each registration, the array and
    // the interface are released after use.
    if (SUCCEEDED(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions4, reinterpret_cast<void**>(&options4)))) {
        UINT32 count = 0;
        ICoreWebView2CustomSchemeRegistration** schemes = nullptr;
        if (SUCCEEDED(options4->GetCustomSchemeRegistrations(&count, &schemes)) && schemes) {
            for (UINT32 i = 0; i < count; ++i) {
                if (!schemes[i]) continue;
                fields["custom_schemes"].push_back(scheme_json(schemes[i]));
                schemes[i]->Release();
            }
            CoTaskMemFree(schemes);
        }
        options4->Release();
    }
    return fields;
}

// The numbers of a version such as "131.0.2903.70", before any channel name after a space; nothing when it is
// not one.
std::optional<std::vector<unsigned long>> version_numbers(PCWSTR text) {
    // Example: "131.0.2903.70 beta" gives [131, 0, 2903, 70], while "1..2", "1.x" or "" give
    // nothing. A part longer than nine digits is rejected, so each number fits in a 32-bit
    // unsigned long.
    if (text == nullptr) return std::nullopt;
    std::wstring_view version(text);
    version = version.substr(0, version.find(L' '));
    std::vector<unsigned long> numbers;
    while (true) {
        const auto dot = version.find(L'.');
        const auto part = version.substr(0, dot);
        if (part.empty() || part.size() > 9) return std::nullopt;
        unsigned long number = 0;
        for (const wchar_t c : part) {
            if (c < L'0' || c > L'9') return std::nullopt;
            number = number * 10 + static_cast<unsigned long>(c - L'0');
        }
        numbers.push_back(number);
        if (dot == std::wstring_view::npos) return numbers;
        version.remove_prefix(dot + 1);
    }
}

}  // namespace

// Example: fail_next_environments(2, E_FAIL) makes the next two creations report E_FAIL and the
// third succeed; a count of 0 turns this off.
void fail_next_environments(unsigned count, HRESULT result) {
    environment_failures = count;
    environment_failure = result;
}

std::optional<HRESULT> take_environment_failure() {
    if (environment_failures == 0) return std::nullopt;
    --environment_failures;
    return environment_failure;
}

}  // namespace fake_webview2

// The UI thread is started and checked first, then the control channel connects and the hello
// record is built. A missing install returns its error at once and records no hello. An injected
// failure records hello and reports the failure through the handler later, as success does. The
// new environment is stored in session() before the handler runs.
STDAPI CreateCoreWebView2EnvironmentWithOptions(PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
                                                ICoreWebView2EnvironmentOptions* environmentOptions,
                                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    using namespace fake_webview2;
    if (handler == nullptr) return E_POINTER;
    ui::start();
    if (!on_ui_thread()) return wrong_thread("CreateCoreWebView2EnvironmentWithOptions");
    channel::connect_once(run_command);
    const nlohmann::json fields = hello(browserExecutableFolder, userDataFolder, environmentOptions);
    if (!installed_version()) {
        const HRESULT missing = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        channel::record("environment_failed", {{"hresult", static_cast<std::uint32_t>(missing)}});
        return missing;
    }
    channel::record("hello", fields);
    if (const auto failure = take_environment_failure()) {
        channel::record("environment_failed", {{"hresult", static_cast<std::uint32_t>(*failure)}});
        ui::post([handler = Ref(handler), failure = *failure] { handler->Invoke(failure, nullptr); });
        return S_OK;
    }
    const auto environment = Ref<Environment>::adopt(new Environment());
    session().environment = environment;
    ui::post([handler = Ref(handler), environment] {
        handler->Invoke(S_OK, static_cast<ICoreWebView2Environment*>(environment.get()));
    });
    return S_OK;
}

// The folder argument is ignored; with no installed version the out value is nulled and
// ERROR_FILE_NOT_FOUND returned.
STDAPI GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* versionInfo) {
    using namespace fake_webview2;
    if (versionInfo == nullptr) return E_POINTER;
    const auto version = installed_version();
    if (!version) {
        *versionInfo = nullptr;
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    return out_string(versionInfo, *version);
}

STDAPI CompareBrowserVersions(PCWSTR version1, PCWSTR version2, int* result) {
    using namespace fake_webview2;
    if (result == nullptr) return E_POINTER;
    auto first = version_numbers(version1);
    auto second = version_numbers(version2);
    if (!first || !second) return E_INVALIDARG;
    const std::size_t size = std::max(first->size(), second->size());
    first->resize(size);
    second->resize(size);
    *result = *first < *second ? -1 : *first > *second ? 1 : 0;
    return S_OK;
}
