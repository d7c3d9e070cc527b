/*
 * Checks the page scripts generated by shell: page_script_api embeds the key as an escaped
 * JavaScript string and posts only through the bridge of the chosen transport. Without a transport
 * argument it uses native_page_transport. updater_page_script names the updater commands and
 * guards against a missing shell object.
 */
#include "shell/page_scripts.hpp"

#include <gtest/gtest.h>

namespace {

using shell::PageTransport;

TEST(PageScriptApi, CarriesTheKeyAsAnEscapedLiteralOverEitherTransport) {
    for (PageTransport transport : {PageTransport::WebKit, PageTransport::WebView2}) {
        // The key holds a quote, a backslash, a closing script tag and placeholder-like text, all
        // of which must stay inside the escaped literal.
        const std::string api = shell::page_script_api("k\"e\\y</script>@TRANSPORT@", transport);
        EXPECT_NE(api.find(R"(var key = "k\"e\\y</script>@TRANSPORT@";)"), std::string::npos);
        // No template placeholder may be left unfilled in the output.
        for (const char* placeholder : {"@KEY@", "@CHANNEL@"}) {
            EXPECT_EQ(api.find(placeholder), std::string::npos) << placeholder;
        }
    }
}

TEST(PageScriptApi, LeavesTheObjectPrototypeUnfrozen) {
    for (PageTransport transport : {PageTransport::WebKit, PageTransport::WebView2}) {
        // Object.prototype must not be frozen by the script.
        EXPECT_EQ(shell::page_script_api("k", transport).find("Object.freeze(Object.prototype)"), std::string::npos);
    }
}

TEST(PageScriptApi, PostsThroughItsOwnTransportOnly) {
    const std::string webkit = shell::page_script_api("k", PageTransport::WebKit);
    // The WebKit script uses only the message handler named pelorantShell and never mentions
    // chrome.webview; WebView2 is the reverse.
    EXPECT_NE(webkit.find(R"(handlers["pelorantShell"])"), std::string::npos);
    EXPECT_EQ(webkit.find("chrome.webview"), std::string::npos);

    const std::string webview2 = shell::page_script_api("k", PageTransport::WebView2);
    EXPECT_NE(webview2.find("window.chrome.webview"), std::string::npos);
    EXPECT_EQ(webview2.find("messageHandlers"), std::string::npos);
}

TEST(PageScriptApi, DefaultsToThePlatformsTransport) {
#ifdef _WIN32
    EXPECT_EQ(shell::native_page_transport(), PageTransport::WebView2);
#else
    EXPECT_EQ(shell::native_page_transport(), PageTransport::WebKit);
#endif
    // The one-argument form must equal an explicit request for the native transport.
    EXPECT_EQ(shell::page_script_api("k"), shell::page_script_api("k", shell::native_page_transport()));
}

TEST(UpdaterPageScript, InvokesTheUpdaterCommands) {
    const std::string script = shell::updater_page_script();
    EXPECT_NE(script.find("if (!shell || !shell.core"), std::string::npos);
    // Each updater command appears as a quoted name, along with the plugin prefix.
    for (const char* name : {"'check'", "'download'", "'install'", "'download_and_install'"}) {
        EXPECT_NE(script.find(name), std::string::npos) << name;
    }
    EXPECT_NE(script.find("'plugin:updater|'"), std::string::npos);
}

}  // namespace
