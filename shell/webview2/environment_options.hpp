#pragma once

#include "shell/webview2/com.hpp"

namespace shell::webview2 {

// The options of the client's WebView2 environment: no extra browser arguments, the system's language, no
// single sign-on, and the local origin's scheme registered (secure, with a host, reachable from no other
// origin).
Com<ICoreWebView2EnvironmentOptions> client_environment_options();

// Removes every WEBVIEW2_* variable from the process's environment. The runtime's loader reads them at every
// environment it makes, in place of the client's own choices (another runtime, another data folder, extra
// arguments such as a debugging port), and any user can set them on their account.
void clear_runtime_overrides();

}  // namespace shell::webview2
