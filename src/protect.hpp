#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "lib/result.hpp"
#include "shell/app.hpp"
#include "shell/window.hpp"
#include "src/commands.hpp"

namespace pelorant {

// The wait after a wrong password, on a timer of the task runtime.
inline constexpr std::chrono::milliseconds password_failure_delay{1000};
// Wrong passwords within this span beyond the first few wait longer, each twice the one before, up to the longest.
inline constexpr std::chrono::seconds wrong_password_span{60};
inline constexpr std::size_t wrong_passwords_at_full_speed = 5;
inline constexpr std::chrono::milliseconds longest_password_wait{30000};

// Counts the wrong passwords of every source, so that guessing goes no faster than a person types, however many
// calls run at once. The times are given by the caller, so that the waits can be tested on a fake clock.
class PasswordThrottle {
public:
    using Clock = std::chrono::steady_clock;
    // Counts one wrong password at `now`; gives how long its answer waits.
    std::chrono::milliseconds count_wrong(Clock::time_point now);

private:
    std::mutex mutex_;
    std::deque<Clock::time_point> wrong_;  // those of the last span
};

// The three ways out that the kiosk lock guards.
enum class ProtectedAction { Quit, Fullscreen, ChangeServer };

// For the client's own password prompt: passes at once when the kiosk lock is off or the text is the teacher's
// password; a wrong one fails with "Clave incorrecta" once the throttle's wait has passed. `then` gets the outcome.
void check_typed_password(shell::App& app, const std::string& typed, std::function<void(lib::Status)> then);

// For a protected command that a page invoked. Only the client's own prompt ever holds the teacher's password,
// so with the lock on the call fails with "Clave incorrecta" after the plain wait, its password never hashed nor
// counted in the throttle; without a password the page has asked for the teacher: the prompt opens for the
// action. With the lock off the action runs.
void run_page_protected(shell::App& app, std::shared_ptr<shell::Window> window, ProtectedAction action,
                        const std::optional<std::string>& password, CommandAnswer answer);

// Carries the action out once the password has passed; full screen is that of `window`.
CommandResult run_protected(shell::App& app, const std::shared_ptr<shell::Window>& window, ProtectedAction action);

// Opens the client's password prompt over the main window for the action, named in its line (for full screen,
// leaving or going back as the window stands, which is what the password then does); a prompt already open keeps
// its own.
void ask_teacher(shell::App& app, ProtectedAction action);

// The road of the shortcut keys and the exit bar: with the lock on, the prompt for the action; off, the action.
void ask_for_action(shell::App& app, ProtectedAction action);

// With the lock on, `then` runs (in a task) only once the teacher's password has passed in the prompt for
// `action`, and `refused` runs instead when that prompt ends without it or cannot open; with the lock off `then`
// runs at once.
void with_teacher(shell::App& app, ProtectedAction action, std::function<void()> then, std::function<void()> refused);

// The main window's key hook: Ctrl+Shift+Q and Alt+F4 quit, Ctrl+Shift+S changes the server, F11 toggles full
// screen; at once with the lock off, through the prompt with it on. True for those keys, which reach no page.
bool on_shortcut_key(shell::App& app, const shell::KeyPress& key);

// While the kiosk lock is on the window stays on every desktop, so that no desktop switch leaves it behind; off,
// it stays on one. Gives whether the lock is on.
bool keep_on_all_desktops(shell::Window& window);

// The main window's event hook: while the kiosk lock is on, a close request is held back and turned into the
// prompt for quitting, and a window that was minimised or hidden comes back at once, full screen, on the desktop
// shown now.
void guard_window(shell::App& app, shell::Window& window, shell::WindowEvent& event);

// While the kiosk lock is on no page reaches a dialog that browses the file system or starts a program, or makes
// the client write a file: print, file choosers and drops, downloads and the web view's own login dialog.
bool page_request_allowed(shell::PageRequest request);

}  // namespace pelorant
