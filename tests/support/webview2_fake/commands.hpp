#pragma once

#include <string>

namespace fake_webview2 {

// One command line from the test, on the UI thread; it is answered with one reply, after the host's handlers ran.
void run_command(const std::string& line);

}  // namespace fake_webview2
