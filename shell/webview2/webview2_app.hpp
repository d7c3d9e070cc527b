#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "shell/run.hpp"
#include "shell/task_pool.hpp"
#include "shell/webview2/runtime.hpp"
#include "shell/webview2/web_window.hpp"
#include "shell/win32/paths.hpp"
#include "shell/win32/single_instance.hpp"
#include "shell/window_registry.hpp"

namespace shell::webview2 {

class WebView2App : public App {
public:
    WebView2App(RunConfig config, Runtime runtime);

    std::shared_ptr<Window> window(std::string_view label) override;
    lib::Result<std::unique_ptr<WindowBuilder>> window_builder(WindowOptions options) override;
    void exit(int code) override;
    void restart() override;
    void cleanup_before_exit() override;
    const Paths& paths() const override { return paths_; }
    Tasks& tasks() override { return tasks_; }
    std::vector<std::string> args() const override;

    const RunConfig& config() const { return config_; }
    const Runtime& runtime() const { return runtime_; }
    void set_runtime(Runtime runtime) { runtime_ = runtime; }
    void set_guard(std::unique_ptr<win32::SingleInstanceGuard> guard);
    // On the loop, each asserting so.
    lib::Result<std::shared_ptr<Window>> build(WindowParts parts);
    void window_closed(const std::string& label);
    // A key message of the loop: handed to the window it belongs to.
    bool filter_key(MSG& message);
    // On the loop's thread: runs the loop until exit; gives the exit code.
    int run_loop();

private:
    RunConfig config_;
    Runtime runtime_;
    win32::KnownFolderPaths paths_;
    ThreadTasks tasks_;
    WindowRegistry<WebWindow> windows_;
    mutable std::mutex mutex_;
    std::unique_ptr<win32::SingleInstanceGuard> guard_;
    std::optional<int> exit_code_;
};

}  // namespace shell::webview2
