#pragma once

#include <string_view>

namespace shell::webview2 {

// dialog_refusal.js: with the lock on, pages open no print dialog, file picker or file chooser.
std::string_view dialog_refusal_script();

}  // namespace shell::webview2
