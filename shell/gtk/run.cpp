#include "shell/run.hpp"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "shell/gtk/gtk_app.hpp"
#include "shell/gtk/loop.hpp"
#include "shell/process_args.hpp"
#include "shell/shell_start.hpp"

namespace shell {

namespace {

// The process ends here: threads still running (tasks, probes, the watch) are not waited for.
[[noreturn]] void end_process(int code) {
    std::fflush(nullptr);
    ::_exit(code);
}

std::string current_folder() {
    std::error_code error;
    auto folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}

// The single-instance guard: either this process becomes the running client, or it hands its start over and
// ends with 0.
lib::Status guard_single_instance(gtk::GtkApp& app) {
    const RunConfig& config = app.config();
    if (!config.on_second_instance) return {};
    auto temp = app.paths().temp_dir();
    const auto names = instance_names(config.identifier, LinuxPaths::process_environment("XDG_RUNTIME_DIR"),
                                      temp ? *temp : std::filesystem::path("/tmp"), ::getuid());
    auto guard = SingleInstanceGuard::acquire(names);
    if (!guard) return lib::fail(guard.error());
    if (!*guard) {
        // Also when the running client does not answer in time: a second start never opens a window.
        (void)hand_over(names, {process_args(), current_folder()}, std::chrono::milliseconds(1000));
        end_process(0);
    }
    (*guard)->listen([&app](SecondStart start) {
        gtk::post([&app, start = std::move(start)] { app.config().on_second_instance(app, start.args, start.cwd); });
    });
    app.set_guard(std::move(*guard));
    return {};
}

}  // namespace

lib::Status run(RunConfig config) {
    gtk::mark_loop_thread();
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = std::getenv("DISPLAY");
        return lib::fail(std::string("cannot open display") + (display && *display ? ": " + std::string(display) : ""));
    }

    // The application handle lives as long as the process.
    auto* app = new gtk::GtkApp(std::move(config));
    if (auto status = start_plugins(*app, app->config()); !status) return status;
    if (auto status = guard_single_instance(*app); !status) return status;

    gtk::post([app] { run_setup(*app, app->config()); });
    end_process(app->run_loop());
}

}  // namespace shell
