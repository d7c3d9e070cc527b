#pragma once

#include <optional>
#include <string>

#include "lib/result.hpp"
#include "shell/tasks.hpp"
#include "shell/window.hpp"

namespace pelorant {

// Passes when the kiosk lock is off or the password is the teacher's. Any other outcome, a missing password
// included, waits a second on the pool for blocking work and fails with "Clave incorrecta".
lib::Status check_password(shell::Tasks& tasks, const std::optional<std::string>& password);

// The one-second wait after a failed password check.
void password_failure_delay();

// The main window's event hook: while the kiosk lock is on, a close request is held back and turned into
// the password road of `quit_app`.
void guard_window_close(shell::Window& window, shell::WindowEvent& event);

}  // namespace pelorant
