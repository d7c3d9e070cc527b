#pragma once

#include <string>
#include <string_view>

namespace shell::webview2 {

// WebView2 adds a document-creation script to the documents of every frame; this one runs only in the main
// frame's. The script becomes the body of a block: a leading 'use strict' there is no directive any more, and
// its top-level `let`, `const` and `class` names stay inside the block, so a script meant for this wraps its
// work in a function of its own (as the kiosk script does).
std::string main_frame_script(std::string_view script);

}  // namespace shell::webview2
