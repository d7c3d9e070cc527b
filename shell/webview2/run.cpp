#include "shell/run.hpp"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "shell/shell_start.hpp"
#include "shell/webview2/loop.hpp"
#include "shell/webview2/runtime.hpp"
#include "shell/webview2/webview2_app.hpp"

namespace shell {

namespace {

// The process ends here: threads still running (tasks, probes, the watch) are not waited for.
[[noreturn]] void end_process(int code) {
    std::fflush(nullptr);
    _exit(code);
}

// The single-instance guard: either this process becomes the running client, or it hands its start over and
// ends with 0.
lib::Status guard_single_instance(webview2::WebView2App& app) {
    if (!app.config().on_second_instance) return {};
    auto guard = win32::become_running_client(app.config().identifier, [&app](SecondStart start) {
        webview2::post(
            [&app, start = std::move(start)] { app.config().on_second_instance(app, start.args, start.cwd); });
    });
    if (!guard) return lib::fail(guard.error());
    app.set_guard(std::move(*guard));
    return {};
}

}  // namespace

lib::Status run(RunConfig config) {
    // The C runtime buffers standard error when it is a pipe; the client's one-line reports must leave as they
    // happen, as on Linux, and not be lost when the process is ended from outside.
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    if (auto loop = webview2::start_loop_thread(); !loop) return loop;

    // The application handle lives as long as the process. The runtime is checked once the guard has let this
    // start through: a second start only hands over.
    auto* app = new webview2::WebView2App(std::move(config), webview2::Runtime{});
    if (auto status = start_plugins(*app, app->config()); !status) return status;
    if (auto status = guard_single_instance(*app); !status) return status;
    auto runtime = webview2::load_runtime();
    if (!runtime) return lib::fail(std::move(runtime).error());
    app->set_runtime(*runtime);

    webview2::post([app] { run_setup(*app, app->config()); });
    end_process(app->run_loop());
}

}  // namespace shell
