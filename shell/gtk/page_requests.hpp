#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "shell/window.hpp"

namespace shell::gtk {

// Whether the view would save this response as a download rather than show it: an attachment, or a type it
// cannot show. The window's response decision refuses those before any download begins when downloads are.
bool saves_response(WebKitResponsePolicyDecision* decision);

// Puts the web view's file choosers, file drops from outside, downloads and login dialogs under `allows`, asked
// on the loop at each request; a refused one is cancelled before anything is shown, read or written. The
// handlers go with the view.
void connect_page_requests(WebKitWebView* view, WebKitWebContext* context, std::function<bool(PageRequest)> allows);

}  // namespace shell::gtk
