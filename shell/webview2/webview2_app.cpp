#include "shell/webview2/webview2_app.hpp"

#include <cstdio>

#include "shell/process_args.hpp"
#include "shell/webview2/loop.hpp"

namespace shell::webview2 {

namespace {

class Builder : public WindowBuilder {
public:
    Builder(WebView2App& app, WindowOptions options) : app_(app) { parts_.options = std::move(options); }

    void add_init_script(std::string script) override { parts_.init_scripts.push_back(std::move(script)); }
    void on_page_load(std::function<void(Window&, const PageLoad&)> hook) override {
        parts_.page_load = std::move(hook);
    }
    void on_navigation(std::function<bool(const Navigation&)> hook) override { parts_.navigation = std::move(hook); }
    void on_key(std::function<bool(Window&, const KeyPress&)> hook) override { parts_.key = std::move(hook); }
    void on_print(std::function<bool()> hook) override { parts_.print = std::move(hook); }
    lib::Result<std::shared_ptr<Window>> build() override {
        return on_loop([this] { return app_.build(parts_); });
    }

private:
    WebView2App& app_;
    WindowParts parts_;
};

}  // namespace

WebView2App::WebView2App(RunConfig config, Runtime runtime)
    : config_(std::move(config)), runtime_(runtime), paths_(config_.identifier) {}

std::shared_ptr<Window> WebView2App::window(std::string_view label) {
    std::lock_guard lock(mutex_);
    auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second;
}

lib::Result<std::unique_ptr<WindowBuilder>> WebView2App::window_builder(WindowOptions options) {
    std::unique_ptr<WindowBuilder> builder = std::make_unique<Builder>(*this, std::move(options));
    return builder;
}

lib::Result<std::filesystem::path> WebView2App::data_folder(const WindowOptions& options) const {
    if (options.data_folder) return *options.data_folder;
    return paths_.local_dir();
}

lib::Result<std::shared_ptr<Window>> WebView2App::build(WindowParts parts) {
    assert_on_loop();
    const std::string label = parts.options.label;
    {
        std::lock_guard lock(mutex_);
        if (windows_.count(label)) return lib::fail("a window with the label `" + label + "` already exists");
    }
    auto folder = data_folder(parts.options);
    if (!folder) return lib::fail("the web view's data folder: " + folder.error());
    std::error_code ignored;
    std::filesystem::create_directories(*folder, ignored);
    auto window = std::make_shared<WebWindow>(*this, std::move(parts));
    {
        std::lock_guard lock(mutex_);
        windows_[label] = window;
    }
    if (auto created = window->create(*folder); !created) {
        {
            std::lock_guard lock(mutex_);
            windows_.erase(label);
            closed_.push_back(window);
        }
        window->destroy();
        return lib::fail(created.error());
    }
    std::shared_ptr<Window> handle = window;
    return handle;
}

void WebView2App::window_closed(const std::string& label) {
    assert_on_loop();
    bool last = false;
    {
        std::lock_guard lock(mutex_);
        auto found = windows_.find(label);
        // A window whose build failed is no longer counted: its end is not the last window's close.
        if (found == windows_.end()) return;
        closed_.push_back(found->second);
        windows_.erase(found);
        last = windows_.empty() && !cleaning_up_;
    }
    if (last) exit(0);
}

bool WebView2App::filter_key(MSG& message) {
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    std::shared_ptr<WebWindow> owner;
    {
        std::lock_guard lock(mutex_);
        for (auto& [label, window] : windows_) {
            if (window->handle() == root) owner = window;
        }
    }
    return owner && owner->filter_key(message);
}

void WebView2App::exit(int code) {
    {
        std::lock_guard lock(mutex_);
        if (exit_code_) return;
        exit_code_ = code;
    }
    post([] { quit_loop(); });
}

void WebView2App::restart() {
    std::wstring program(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    if (length == 0 || length >= program.size()) return;
    program.resize(length);
    // The same command line; the new process becomes the running client once this one lets the guard go.
    std::wstring command_line = GetCommandLineW();
    std::unique_ptr<win32::SingleInstanceGuard> guard;
    {
        std::lock_guard lock(mutex_);
        guard = std::move(guard_);
    }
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
    std::fflush(nullptr);
    _exit(0);
}

void WebView2App::cleanup_before_exit() {
    // A loop that can no longer run the work holds nothing left to release.
    (void)on_loop([this] {
        std::vector<std::shared_ptr<WebWindow>> windows;
        {
            std::lock_guard lock(mutex_);
            cleaning_up_ = true;
            for (auto& [label, window] : windows_) windows.push_back(window);
        }
        for (auto& window : windows) window->destroy();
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
    if (!quit_already) webview2::run_loop();
    std::lock_guard lock(mutex_);
    return exit_code_.value_or(0);
}

}  // namespace shell::webview2
