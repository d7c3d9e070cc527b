/*
 * Declares GtkApp, the App on GTK and WebKit, together with the loop-side entry points that its
 * windows and the run code call.
 */
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "shell/gtk/web_window.hpp"
#include "shell/linux/paths.hpp"
#include "shell/linux/single_instance.hpp"
#include "shell/run.hpp"
#include "shell/task_pool.hpp"
#include "shell/window_registry.hpp"

namespace shell::gtk {

class GtkApp : public App {
public:
    explicit GtkApp(RunConfig config);

    std::shared_ptr<Window> window(std::string_view label) override;
    lib::Result<std::unique_ptr<WindowBuilder>> window_builder(WindowOptions options) override;
    void exit(int code) override;
    void restart() override;
    void cleanup_before_exit() override;
    const Paths& paths() const override { return paths_; }
    Tasks& tasks() override { return tasks_; }
    std::vector<std::string> args() const override;

    const RunConfig& config() const { return config_; }
    void set_guard(std::unique_ptr<SingleInstanceGuard> guard);
    // On the loop, each asserting so.
    lib::Result<std::shared_ptr<Window>> build(WindowParts parts);
    void window_closed(const std::string& label);
    void serve_local_request(WebKitURISchemeRequest* request);
    // On the loop's thread: runs the loop until exit; gives the exit code.
    int run_loop();

private:
    // Gives the cached context, making it from the first caller's options.
    WebKitWebContext* web_context(const WindowOptions& options);

    RunConfig config_;
    LinuxPaths paths_;
    ThreadTasks tasks_;
    // Shared by every window and never released here.
    WebKitWebContext* context_ = nullptr;
    WindowRegistry<WebWindow> windows_;
    // Guards guard_, exit_code_ and loop_running_, which other threads than the loop may touch.
    mutable std::mutex mutex_;
    std::unique_ptr<SingleInstanceGuard> guard_;
    // Empty until the first exit call; later calls leave it as it is.
    std::optional<int> exit_code_;
    bool loop_running_ = false;
};

}  // namespace shell::gtk
