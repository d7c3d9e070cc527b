#include "src/protect.hpp"

#include <memory>
#include <string_view>
#include <utility>

#include "src/commands.hpp"
#include "src/kiosk.hpp"
#include "src/net.hpp"

namespace pelorant {

namespace {

constexpr std::string_view wrong_password = "Clave incorrecta";

// Asks the page's kiosk script for the password box; a page without the script ignores it.
constexpr std::string_view close_request_script = "window.__pelorantAsk && window.__pelorantAsk('quit_app')";

CommandResult failed(const lib::Status& status) { return lib::fail(shell::Json(status.error())); }

// Runs `action` once the password check has passed; a failed check answers its text instead.
void when_password_passes(shell::App& app, const std::optional<std::string>& password, CommandAnswer answer,
                          std::function<CommandResult()> action) {
    check_password(app.tasks(), password,
                   [answer = std::move(answer), action = std::move(action)](const lib::Status& check) {
                       answer(check ? action() : failed(check));
                   });
}

}  // namespace

void check_password(shell::Tasks& tasks, const std::optional<std::string>& password,
                    std::function<void(lib::Status)> then) {
    auto record = read_kiosk_record();
    if (!record) return then({});
    if (password && verify_kiosk_password(*record, *password)) return then({});
    // The answer is the same whether the wait ran or could not run.
    shell::run_after(tasks, password_failure_delay,
                     [then = std::move(then)](const lib::Status&) { then(lib::fail(std::string(wrong_password))); });
}

void quit_app(shell::App& app, std::optional<std::string> password, CommandAnswer answer) {
    when_password_passes(app, password, std::move(answer), [&app]() -> CommandResult {
        app.exit(0);
        return shell::Json(nullptr);
    });
}

void toggle_fullscreen(shell::App& app, std::shared_ptr<shell::Window> window, std::optional<std::string> password,
                       CommandAnswer answer) {
    when_password_passes(app, password, std::move(answer), [window = std::move(window)]() -> CommandResult {
        // A state that cannot be read counts as not full screen.
        auto fullscreen = window->is_fullscreen();
        if (auto set = window->set_fullscreen(!(fullscreen && *fullscreen)); !set) return failed(set);
        return shell::Json(nullptr);
    });
}

void change_server(shell::App& app, std::optional<std::string> password, CommandAnswer answer) {
    when_password_passes(app, password, std::move(answer), [&app]() -> CommandResult {
        // A new history entry, so that the local screen's "Volver" returns to the server page.
        show_local_screen(app, "cambiar=1", false);
        return shell::Json(nullptr);
    });
}

void guard_window_close(shell::Window& window, shell::WindowEvent& event) {
    if (event.kind != shell::WindowEvent::Kind::CloseRequested || event.close == nullptr) return;
    // Read at every request, so a record written or removed while the client runs counts at once.
    if (!read_kiosk_record()) return;
    event.close->prevent();
    (void)window.eval(std::string(close_request_script));
}

}  // namespace pelorant
