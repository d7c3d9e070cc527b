#include "src/protect.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "src/kiosk.hpp"
#include "src/net.hpp"

namespace pelorant {

namespace {

constexpr std::string_view wrong_password = "Clave incorrecta";

CommandResult failed(const lib::Status& status) { return lib::fail(shell::Json(status.error())); }

std::string failure_text(const shell::Json& failure) {
    return failure.is_string() ? failure.get<std::string>() : failure.dump();
}

// Fails with the wrong password's text once `delay` has passed, from a new task; at once when that wait cannot
// run: the answer is the same either way.
void fail_after(shell::App& app, std::chrono::milliseconds delay, std::function<void(lib::Status)> then) {
    shell::run_after(app.tasks(), delay,
                     [then = std::move(then)](const lib::Status&) { then(lib::fail(std::string(wrong_password))); });
}

std::chrono::milliseconds wrong_password_wait(shell::App& app) {
    auto throttle = app.state<PasswordThrottle>();
    return throttle ? throttle->count_wrong(PasswordThrottle::Clock::now()) : password_failure_delay;
}

}  // namespace

std::chrono::milliseconds PasswordThrottle::count_wrong(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    while (!wrong_.empty() && now - wrong_.front() >= wrong_password_span) wrong_.pop_front();
    wrong_.push_back(now);
    if (wrong_.size() <= wrong_passwords_at_full_speed) return password_failure_delay;
    // Past the cap the doubling stops: the shift stays far below the width of the count.
    const std::size_t beyond = std::min<std::size_t>(wrong_.size() - wrong_passwords_at_full_speed, 16);
    const std::chrono::milliseconds wait = password_failure_delay * (std::int64_t{1} << beyond);
    return std::min(wait, longest_password_wait);
}

void check_typed_password(shell::App& app, const std::string& typed, std::function<void(lib::Status)> then) {
    // Read at every check, so a record written or removed while the client runs counts at once.
    auto record = read_kiosk_record();
    if (!record || verify_kiosk_password(*record, typed)) return then({});
    fail_after(app, wrong_password_wait(app), std::move(then));
}

void run_page_protected(shell::App& app, std::shared_ptr<shell::Window> window, ProtectedAction action,
                        const std::optional<std::string>& password, CommandAnswer answer) {
    if (!read_kiosk_record()) return answer(run_protected(app, window, action));
    auto fail = [answer = std::move(answer)](const lib::Status& check) { answer(failed(check)); };
    // A page's password never counts in the throttle: the page could slow the teacher down with it.
    if (!password) ask_teacher(app, action);
    fail_after(app, password_failure_delay, std::move(fail));
}

CommandResult run_protected(shell::App& app, const std::shared_ptr<shell::Window>& window, ProtectedAction action) {
    switch (action) {
        case ProtectedAction::Quit:
            app.exit(0);
            break;
        case ProtectedAction::Fullscreen: {
            if (!window) break;
            // A state that cannot be read counts as not full screen.
            auto fullscreen = window->is_fullscreen();
            if (auto set = window->set_fullscreen(!(fullscreen && *fullscreen)); !set) return failed(set);
            break;
        }
        case ProtectedAction::ChangeServer:
            // A new history entry, so that the local screen's "Volver" returns to the server page.
            show_local_screen(app, "cambiar=1", false);
            break;
    }
    return shell::Json(nullptr);
}

namespace {

// What the prompt's line says the password unlocks; for full screen, as the window stands when it opens.
std::string action_text(ProtectedAction action, bool fullscreen) {
    switch (action) {
        case ProtectedAction::Quit:
            return "Cerrar Pelorant";
        case ProtectedAction::Fullscreen:
            return fullscreen ? "Salir de pantalla completa" : "Volver a pantalla completa";
        case ProtectedAction::ChangeServer:
            break;
    }
    return "Cambiar de servidor";
}

// One prompt's outcome: the first of its unlock and its end without one wins, so that a password still being
// checked when the prompt is cancelled unlocks nothing.
enum class PromptOutcome { Open, Unlocked, Closed };

// Opens the prompt over the main window, its line saying `action`. Once a typed password has passed, `unlock`
// runs in a task and the prompt shows its failure text, if any; `closed` runs when the prompt ends without that,
// also at once when no prompt can open for it.
void open_prompt(shell::App& app, const std::shared_ptr<shell::Window>& window, std::string action,
                 std::function<std::optional<std::string>()> unlock, std::function<void()> closed) {
    if (!window) {
        if (closed) closed();
        return;
    }
    auto outcome = std::make_shared<std::atomic<PromptOutcome>>(PromptOutcome::Open);
    shell::PasswordPrompt prompt;
    prompt.action = std::move(action);
    prompt.label = "Clave del docente";
    prompt.accept = "Aceptar";
    prompt.cancel = "Cancelar";
    prompt.submit = [&app, outcome, unlock](std::string typed, shell::PasswordPrompt::Settle settle) {
        // The hash takes a while: not on the event loop.
        app.tasks().spawn([&app, outcome, unlock, typed = std::move(typed), settle = std::move(settle)] {
            check_typed_password(app, typed, [outcome, unlock, settle](const lib::Status& check) {
                if (!check) return settle(check.error());
                auto open = PromptOutcome::Open;
                // A second right password of the same prompt does the action no second time.
                if (!outcome->compare_exchange_strong(open, PromptOutcome::Unlocked)) return settle(std::nullopt);
                auto failure = unlock();
                // The prompt stays open with the failure: the next right password tries again.
                if (failure) outcome->store(PromptOutcome::Open);
                settle(failure);
            });
        });
    };
    prompt.closed = [outcome, closed] {
        auto open = PromptOutcome::Open;
        if (outcome->compare_exchange_strong(open, PromptOutcome::Closed) && closed) closed();
    };
    auto ended = prompt.closed;
    if (!window->ask_password(std::move(prompt))) ended();
}

}  // namespace

void ask_teacher(shell::App& app, ProtectedAction action) {
    auto window = app.window(shell::main_window_label);
    std::function<std::optional<std::string>()> unlock = [&app, action]() -> std::optional<std::string> {
        auto done = run_protected(app, app.window(shell::main_window_label), action);
        return done ? std::nullopt : std::optional<std::string>(failure_text(done.error()));
    };
    bool leave = false;
    if (action == ProtectedAction::Fullscreen && window) {
        auto fullscreen = window->is_fullscreen();
        leave = fullscreen && *fullscreen;
        // Exactly what the prompt says, whatever happened to the window meanwhile.
        unlock = [&app, leave]() -> std::optional<std::string> {
            auto window = app.window(shell::main_window_label);
            if (!window) return std::nullopt;
            auto set = window->set_fullscreen(!leave);
            return set ? std::nullopt : std::optional<std::string>(set.error());
        };
    }
    open_prompt(app, window, action_text(action, leave), std::move(unlock), nullptr);
}

void with_teacher(shell::App& app, ProtectedAction action, std::function<void()> then, std::function<void()> refused) {
    if (!read_kiosk_record()) return then();
    open_prompt(
        app, app.window(shell::main_window_label), action_text(action, false),
        [then = std::move(then)]() -> std::optional<std::string> {
            then();
            return std::nullopt;
        },
        std::move(refused));
}

bool on_shortcut_key(shell::App& app, const shell::KeyPress& key) {
    using Key = shell::KeyPress::Key;
    std::optional<ProtectedAction> action;
    // Further modifiers held at the same time do not matter; the first match decides.
    if (key.ctrl && key.shift && key.key == Key::Q) {
        action = ProtectedAction::Quit;
    } else if (key.alt && key.key == Key::F4) {
        action = ProtectedAction::Quit;
    } else if (key.ctrl && key.shift && key.key == Key::S) {
        action = ProtectedAction::ChangeServer;
    } else if (key.key == Key::F11) {
        action = ProtectedAction::Fullscreen;
    }
    if (!action) return false;
    ask_for_action(app, *action);
    return true;
}

bool keep_on_all_desktops(shell::Window& window) {
    const bool locked = read_kiosk_record().has_value();
    (void)window.set_on_all_desktops(locked);
    return locked;
}

void ask_for_action(shell::App& app, ProtectedAction action) {
    if (read_kiosk_record()) {
        ask_teacher(app, action);
    } else {
        (void)run_protected(app, app.window(shell::main_window_label), action);
    }
}

void guard_window(shell::App& app, shell::Window& window, shell::WindowEvent& event) {
    using Kind = shell::WindowEvent::Kind;
    if (event.kind == Kind::Destroyed) return;
    // Read at every event, so a record written or removed while the client runs counts at once.
    if (!keep_on_all_desktops(window)) return;
    if (event.kind == Kind::CloseRequested && event.close != nullptr) {
        event.close->prevent();
        ask_teacher(app, ProtectedAction::Quit);
    } else if (event.kind == Kind::Minimized) {
        // Already on every desktop again, so it comes back on the one shown now.
        (void)window.unminimize();
        (void)window.set_fullscreen(true);
        (void)window.set_focus();
    }
}

bool page_request_allowed(shell::PageRequest) { return !read_kiosk_record(); }

void quit_app(shell::App& app, std::optional<std::string> password, CommandAnswer answer) {
    run_page_protected(app, nullptr, ProtectedAction::Quit, password, std::move(answer));
}

void toggle_fullscreen(shell::App& app, std::shared_ptr<shell::Window> window, std::optional<std::string> password,
                       CommandAnswer answer) {
    run_page_protected(app, std::move(window), ProtectedAction::Fullscreen, password, std::move(answer));
}

void change_server(shell::App& app, std::optional<std::string> password, CommandAnswer answer) {
    run_page_protected(app, nullptr, ProtectedAction::ChangeServer, password, std::move(answer));
}

}  // namespace pelorant
