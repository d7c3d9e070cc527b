#pragma once

#include <string>
#include <string_view>

namespace shell {

// The name of WebKit's script message channel through which the page-script API reaches the shell.
inline constexpr std::string_view page_call_channel = "pelorantShell";

// How the page's calls reach the shell: WebKit's script message handler, whose postMessage returns a promise of
// the reply, or WebView2's `chrome.webview`, whose replies come back as message events.
enum class PageTransport { WebKit, WebView2 };

// The transport of this platform's web view.
PageTransport native_page_transport();

// The page-script API: `window.__pelorantShell`, whose `core.invoke(command, args)` sends the call with the
// invoke key and returns a promise of the reply. Runs before the page's own scripts, in every frame.
std::string page_script_api(std::string_view invoke_key, PageTransport transport = native_page_transport());

// The update component's page script: adds the read-only member `updater`; does nothing without the API.
std::string updater_page_script();

}  // namespace shell
