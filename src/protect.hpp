#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "lib/result.hpp"
#include "shell/tasks.hpp"
#include "shell/window.hpp"

namespace pelorant {

// The wait after a failed password check, on a timer of the task runtime.
inline constexpr std::chrono::milliseconds password_failure_delay{1000};

// Passes at once when the kiosk lock is off or the password is the teacher's. Any other outcome, a missing
// password included, fails with "Clave incorrecta" once `password_failure_delay` has passed, from a new task,
// or at once when that wait cannot run. `then` gets the outcome.
void check_password(shell::Tasks& tasks, const std::optional<std::string>& password,
                    std::function<void(lib::Status)> then);

// The main window's event hook: while the kiosk lock is on, a close request is held back and turned into
// the password road of `quit_app`.
void guard_window_close(shell::Window& window, shell::WindowEvent& event);

}  // namespace pelorant
