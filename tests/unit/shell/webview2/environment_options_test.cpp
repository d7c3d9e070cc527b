/*
 * Checks the options object that client_environment_options builds for the WebView2 environment,
 * and the handler helper that wraps a callable as a COM callback. Values are read back through the
 * option getters into TaskString out-parameters. Com::as moves between interfaces, and reference
 * counts show how the objects stay alive.
 */
#include "shell/webview2/environment_options.hpp"

#include <gtest/gtest.h>

#include "shell/webview2/runtime.hpp"

namespace {

using shell::webview2::Com;
using shell::webview2::TaskString;

TEST(ClientEnvironmentOptions, AddNoBrowserArgumentsAndAimAtTheOldestRuntimeThatWorks) {
    auto options = shell::webview2::client_environment_options();
    TaskString arguments, language, target;
    // Each getter fills a TaskString through put(), and the test reads it back with wide(); an
    // empty string here means no extra browser arguments.
    ASSERT_EQ(options->get_AdditionalBrowserArguments(arguments.put()), S_OK);
    EXPECT_EQ(arguments.wide(), L"");
    ASSERT_EQ(options->get_Language(language.put()), S_OK);
    EXPECT_EQ(language.wide(), L"");
    ASSERT_EQ(options->get_TargetCompatibleBrowserVersion(target.put()), S_OK);
    EXPECT_EQ(target.wide(), shell::webview2::minimum_runtime_version);
    // It starts as TRUE, so the check passes only if the getter writes FALSE.
    BOOL single_sign_on = TRUE;
    ASSERT_EQ(options->get_AllowSingleSignOnUsingOSPrimaryAccount(&single_sign_on), S_OK);
    EXPECT_FALSE(single_sign_on);
}

TEST(ClientEnvironmentOptions, RegisterTheLocalOriginsSchemeAsSecureWithAHostAndNoOtherOrigin) {
    auto options = shell::webview2::client_environment_options();
    auto schemes = options.as<ICoreWebView2EnvironmentOptions4>(IID_ICoreWebView2EnvironmentOptions4);
    ASSERT_TRUE(schemes);
    UINT32 count = 0;
    ICoreWebView2CustomSchemeRegistration** registrations = nullptr;
    ASSERT_EQ(schemes->GetCustomSchemeRegistrations(&count, &registrations), S_OK);
    ASSERT_EQ(count, 1u);
    // The caller owns the array and one reference of each entry.
    auto registration = Com<ICoreWebView2CustomSchemeRegistration>::adopt(registrations[0]);
    CoTaskMemFree(registrations);

    TaskString name;
    ASSERT_EQ(registration->get_SchemeName(name.put()), S_OK);
    EXPECT_EQ(name.wide(), L"pelorant");
    BOOL secure = FALSE, authority = FALSE;
    registration->get_TreatAsSecure(&secure);
    registration->get_HasAuthorityComponent(&authority);
    EXPECT_TRUE(secure);
    EXPECT_TRUE(authority);
    // Seeded with a nonzero count so that the check below proves the getter wrote zero.
    UINT32 origins = 7;
    LPWSTR* allowed = nullptr;
    ASSERT_EQ(registration->GetAllowedOrigins(&origins, &allowed), S_OK);
    EXPECT_EQ(origins, 0u);
    // CoTaskMemFree accepts a null pointer, so this is harmless when no array came back.
    CoTaskMemFree(allowed);

    // The same object answers for both interfaces; an interface it lacks is refused.
    Com<IUnknown> unknown = options.as<IUnknown>(IID_IUnknown);
    Com<IUnknown> again = schemes.as<IUnknown>(IID_IUnknown);
    EXPECT_EQ(unknown.get(), again.get());
    // as yields an empty Com when the query is refused, and that converts to false.
    EXPECT_FALSE(options.as<ICoreWebView2EnvironmentOptions2>(IID_ICoreWebView2EnvironmentOptions2));
}

TEST(Handler, CallsItsFunctionAndLivesAsLongAsItsReferences) {
    int calls = 0;
    auto completed = shell::webview2::handler<ICoreWebView2ExecuteScriptCompletedHandler>(
        IID_ICoreWebView2ExecuteScriptCompletedHandler, [&calls](HRESULT result, LPCWSTR json) -> HRESULT {
            ++calls;
            // Returns S_OK only for a successful call whose text is 1, so the two invocations
            // below get different results.
            return result == S_OK && json != nullptr && std::wstring(json) == L"1" ? S_OK : E_FAIL;
        });
    EXPECT_EQ(completed->Invoke(S_OK, L"1"), S_OK);
    EXPECT_EQ(completed->Invoke(E_FAIL, L"1"), E_FAIL);
    EXPECT_EQ(calls, 2);
    auto same =
        completed.as<ICoreWebView2ExecuteScriptCompletedHandler>(IID_ICoreWebView2ExecuteScriptCompletedHandler);
    EXPECT_EQ(same.get(), completed.get());
    EXPECT_FALSE(completed.as<ICoreWebView2FocusChangedEventHandler>(IID_ICoreWebView2FocusChangedEventHandler));
    // Two references: `completed` and `same`.
    completed->AddRef();
    // The extra AddRef brings the count to three, and Release reports what is left, two, which are
    // the references held by completed and same.
    EXPECT_EQ(completed->Release(), 2u);
}

}  // namespace
