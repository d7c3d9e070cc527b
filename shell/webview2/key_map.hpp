#pragma once

#include "shell/window.hpp"

namespace shell::webview2 {

// The key at a keyboard place, by its set-1 scan code (the code Windows reports for the physical key, the
// same on every layout); an extended code (the numeric keypad's twins and the like) is never one of them.
KeyPress::Key key_at_scan_code(unsigned scan_code, bool extended);

}  // namespace shell::webview2
