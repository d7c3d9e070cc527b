#pragma once

#include "shell/window.hpp"

namespace pelorant {

// The main window's event hook: while the kiosk lock is on, a close request is held back and turned into
// the password road of `quit_app`.
void guard_window_close(shell::Window& window, shell::WindowEvent& event);

}  // namespace pelorant
