#include "src/protect.hpp"

#include <chrono>
#include <exception>
#include <string_view>
#include <thread>

#include "src/commands.hpp"
#include "src/kiosk.hpp"
#include "src/net.hpp"

namespace pelorant {

namespace {

constexpr std::string_view wrong_password = "Clave incorrecta";

// Asks the page's kiosk script for the password box; a page without the script ignores it.
constexpr std::string_view close_request_script = "window.__pelorantAsk && window.__pelorantAsk('quit_app')";

CommandResult failed(const lib::Status& status) { return lib::fail(shell::Json(status.error())); }

}  // namespace

lib::Status check_password(shell::Tasks& tasks, const std::optional<std::string>& password) {
    auto record = read_kiosk_record();
    if (!record) return {};
    if (password && verify_kiosk_password(*record, *password)) return {};
    // The answer is the same whether the wait ran, failed or was never started.
    try {
        shell::run_blocking(tasks, password_failure_delay);
    } catch (const std::exception&) {
    }
    return lib::fail(std::string(wrong_password));
}

void password_failure_delay() { std::this_thread::sleep_for(std::chrono::seconds(1)); }

CommandResult quit_app(shell::App& app, std::optional<std::string> password) {
    if (auto check = check_password(app.tasks(), password); !check) return failed(check);
    app.exit(0);
    return shell::Json(nullptr);
}

CommandResult toggle_fullscreen(shell::App& app, shell::Window& window, std::optional<std::string> password) {
    if (auto check = check_password(app.tasks(), password); !check) return failed(check);
    // A state that cannot be read counts as not full screen.
    auto fullscreen = window.is_fullscreen();
    if (auto set = window.set_fullscreen(!(fullscreen && *fullscreen)); !set) return failed(set);
    return shell::Json(nullptr);
}

CommandResult change_server(shell::App& app, std::optional<std::string> password) {
    if (auto check = check_password(app.tasks(), password); !check) return failed(check);
    // A new history entry, so that the local screen's "Volver" returns to the server page.
    show_local_screen(app, "cambiar=1", false);
    return shell::Json(nullptr);
}

void guard_window_close(shell::Window& window, shell::WindowEvent& event) {
    if (event.kind != shell::WindowEvent::Kind::CloseRequested || event.close == nullptr) return;
    // Read at every request, so a record written or removed while the client runs counts at once.
    if (!read_kiosk_record()) return;
    event.close->prevent();
    (void)window.eval(std::string(close_request_script));
}

}  // namespace pelorant
