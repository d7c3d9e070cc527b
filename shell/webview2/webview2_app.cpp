/*
 * The WebView2 shell's application object: it builds windows on the loop thread, keeps them by
 * label, routes key messages to the window they belong to, and ends or restarts the process. An
 * exit request stores the first exit code under the mutex and posts the loop's quit, and run_loop
 * returns that code, or 0. The single-instance guard is also held under that mutex and is let go
 * before a restart or at cleanup.
 */
#include "shell/webview2/webview2_app.hpp"

#include <cstdio>

#include "shell/process_args.hpp"
#include "shell/shell_start.hpp"
#include "shell/webview2/loop.hpp"

namespace shell::webview2 {

WebView2App::WebView2App(RunConfig config, Runtime runtime)
    : config_(std::move(config)), runtime_(runtime), paths_(config_.identifier) {}

std::shared_ptr<Window> WebView2App::window(std::string_view label) { return windows_.find(label); }

lib::Result<std::unique_ptr<WindowBuilder>> WebView2App::window_builder(WindowOptions options) {
    std::unique_ptr<WindowBuilder> builder = std::make_unique<PartsBuilder>(
        std::move(options), [this](const WindowParts& parts) { return on_loop([&] { return build(parts); }); });
    return builder;
}

lib::Result<std::shared_ptr<Window>> WebView2App::build(WindowParts parts) {
    assert_on_loop();
    const std::string label = parts.options.label;
    // Labels are unique: a second window with a label already held fails before any folder or
    // window is made.
    if (windows_.find(label)) return lib::fail("a window with the label `" + label + "` already exists");
    auto folder = web_view_data_folder(parts.options, paths_);
    if (folder) {
        std::error_code ignored;
        // A folder that cannot be made does not fail the build; the error is dropped.
        std::filesystem::create_directories(*folder, ignored);
    }
    auto window = std::make_shared<WebWindow>(*this, std::move(parts));
    if (auto added = windows_.add(label, window); !added) return lib::fail(added.error());
    if (auto created = window->create(std::move(folder)); !created) {
        // No longer counted, so that its end is not the last window's close.
        (void)windows_.closed(label);
        window->destroy();
        return lib::fail(created.error());
    }
    std::shared_ptr<Window> handle = window;
    return handle;
}

void WebView2App::window_closed(const std::string& label) {
    assert_on_loop();
    // The close of the last counted window ends the process with code 0.
    if (windows_.closed(label)) exit(0);
}

bool WebView2App::filter_key(MSG& message) {
    // Key messages often target child windows of the web view, so the top-level ancestor is
    // matched against each window's handle.
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    auto owner = windows_.find_if([root](const WebWindow& window) { return window.handle() == root; });
    return owner && owner->filter_key(message);
}

void WebView2App::exit(int code) {
    {
        std::lock_guard lock(mutex_);
        // Only the first exit's code counts; later calls post no second quit.
        if (exit_code_) return;
        exit_code_ = code;
    }
    post([] { quit_loop(); });
}

void WebView2App::restart() {
    std::wstring program(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    // A path that fills the whole buffer may be cut short, so the restart is given up.
    if (length == 0 || length >= program.size()) return;
    program.resize(length);
    // The same command line; the new process becomes the running client once this one lets the guard go.
    std::wstring command_line = GetCommandLineW();
    std::unique_ptr<win32::SingleInstanceGuard> guard;
    {
        std::lock_guard lock(mutex_);
        guard = std::move(guard_);
    }
    // The guard is let go before the new process starts so that it can take it; on failure it is
    // put back.
    if (guard) guard->release();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "cannot restart: error %lu\n", GetLastError());
        std::lock_guard lock(mutex_);
        guard_ = std::move(guard);
        return;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // _exit skips destructors and atexit handlers, so buffered output is flushed first.
    std::fflush(nullptr);
    _exit(0);
}

void WebView2App::cleanup_before_exit() {
    // A loop that can no longer run the work holds nothing left to release.
    (void)on_loop([this] {
        for (auto& window : windows_.clean_up()) window->destroy();
        std::unique_ptr<win32::SingleInstanceGuard> guard;
        {
            std::lock_guard lock(mutex_);
            guard = std::move(guard_);
        }
        if (guard) guard->release();
    });
}

std::vector<std::string> WebView2App::args() const { return process_args(); }

void WebView2App::set_guard(std::unique_ptr<win32::SingleInstanceGuard> guard) {
    std::lock_guard lock(mutex_);
    guard_ = std::move(guard);
}

int WebView2App::run_loop() {
    assert_on_loop();
    bool quit_already;
    {
        std::lock_guard lock(mutex_);
        quit_already = exit_code_.has_value();
    }
    set_key_filter([this](MSG& message) { return filter_key(message); });
    // An exit asked before the loop starts keeps the loop from running, and its code is returned
    // at once.
    if (!quit_already) webview2::run_loop();
    std::lock_guard lock(mutex_);
    return exit_code_.value_or(0);
}

}  // namespace shell::webview2
