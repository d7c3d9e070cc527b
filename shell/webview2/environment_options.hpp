#pragma once

#include "shell/webview2/com.hpp"

namespace shell::webview2 {

// The options of the client's WebView2 environment: no extra browser arguments, the system's language, no
// single sign-on, and the local origin's scheme registered (secure, with a host, reachable from no other
// origin).
Com<ICoreWebView2EnvironmentOptions> client_environment_options();

}  // namespace shell::webview2
