#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/app.hpp"
#include "shell/page_call.hpp"

namespace fake {

// A window that records what the client asks of it.
class Window : public shell::Window {
public:
    explicit Window(std::string label = "main", std::string url = "pelorant://pelorant.invalid/index.html");

    std::string label() const override { return label_; }
    lib::Result<std::string> url() const override;
    lib::Result<bool> shows_error_page() const override;
    lib::Status eval(std::string script) override;
    lib::Status load(std::string url) override;
    lib::Status replace(std::string url) override;
    lib::Status end_web_process() override;
    lib::Result<bool> is_fullscreen() const override;
    lib::Status set_fullscreen(bool on) override;
    lib::Status unminimize() override;
    lib::Status set_focus() override;
    lib::Status focus_webview() override;
    lib::Status ask_password(shell::PasswordPrompt prompt) override;
    lib::Status set_exit_bar(std::optional<shell::ExitBar> bar) override;
    lib::Status show_exit_bar_hint() override;
    lib::Status set_on_all_desktops(bool on) override;
    lib::Status on_window_event(std::function<void(shell::WindowEvent&)> hook) override;

    // Test controls.
    // The password prompt as the user would see it: open or not, its message line, how often one was opened.
    bool prompt_open() const;
    std::optional<std::string> prompt_message() const;
    // The action line of the open prompt, and a copy of the whole prompt.
    std::optional<std::string> prompt_action() const;
    std::optional<shell::PasswordPrompt> prompt() const;
    int prompts_opened() const;
    // A submit of the open prompt with this text; its answer settles the prompt when it comes.
    void submit_prompt(std::string typed);
    // As its cancel button: the prompt's `closed` runs.
    void cancel_prompt();
    void set_url(std::string url);
    void fail_url(std::string error);  // url() fails with this text from now on
    // Until called with nothing.
    void fail_fullscreen(std::optional<std::string> error);
    bool fullscreen() const;
    void set_error_page(bool shown);
    // Sends a close request through the hooks; true when a hook prevented it.
    bool request_close();
    // Sends an event without a close request through the hooks.
    void emit(shell::WindowEvent::Kind kind);
    std::vector<std::string> scripts() const;
    std::vector<std::string> loads() const;
    std::vector<std::string> replaces() const;
    int web_process_ends() const;
    int unminimize_calls() const;
    int focus_calls() const;
    int webview_focus_calls() const;
    // The exit bar laid now, how often its hint was shown, and whether the window is on every desktop.
    std::optional<shell::ExitBar> exit_bar() const;
    int exit_bar_hints() const;
    bool on_all_desktops() const;

private:
    void send(shell::WindowEvent& event);

    mutable std::mutex mutex_;
    std::string label_;
    std::string url_;
    std::optional<std::string> url_error_;
    std::optional<std::string> fullscreen_error_;
    bool fullscreen_ = true;
    bool error_page_ = false;
    std::vector<std::string> scripts_;
    std::vector<std::string> loads_;
    std::vector<std::string> replaces_;
    std::optional<shell::PasswordPrompt> prompt_;
    std::optional<std::string> prompt_message_;
    unsigned prompt_generation_ = 0;
    int prompts_opened_ = 0;
    int web_process_ends_ = 0;
    int unminimize_calls_ = 0;
    int focus_calls_ = 0;
    int webview_focus_calls_ = 0;
    std::optional<shell::ExitBar> exit_bar_;
    int exit_bar_hints_ = 0;
    bool on_all_desktops_ = false;
    std::vector<std::function<void(shell::WindowEvent&)>> hooks_;
};

// Tasks on plain threads, joined by `wait()` or at destruction, and timers on a fake clock that only `advance`
// moves: a timer's task starts as a task once the clock has reached its time.
class Tasks : public shell::Tasks {
public:
    ~Tasks() override;
    void spawn(std::function<void()> task) override;
    void spawn_blocking(std::function<void()> work) override;
    void spawn_after(std::chrono::milliseconds delay, std::function<void()> task) override;
    // Joins every task thread, those that tasks start included; timers stay pending.
    void wait();
    void advance(std::chrono::milliseconds by);
    std::chrono::milliseconds now() const;
    // Runs everything to its end: waits, then moves the clock on to the next timer, until nothing is left.
    void settle();
    // Drops every pending timer unrun, as a runtime that cannot keep them would.
    void drop_timers();
    // Keeps blocking work from now on, unstarted, until `release_blocking` starts what it kept.
    void hold_blocking();
    void release_blocking();
    // Drops the kept blocking work unrun, as a runtime that cannot run it would.
    void drop_blocking();
    int spawned() const;
    int spawned_blocking() const;
    int pending_timers() const;

private:
    struct Timer {
        std::chrono::milliseconds due;
        std::function<void()> task;
    };
    mutable std::mutex mutex_;
    std::vector<std::thread> threads_;
    std::vector<Timer> timers_;  // in the order they were set
    bool hold_blocking_ = false;
    std::vector<std::function<void()>> held_;
    std::chrono::milliseconds now_{0};
    int spawned_ = 0;
    int spawned_blocking_ = 0;
};

// Per-user folders inside one temporary folder that the fake removes at the end.
class Paths : public shell::Paths {
public:
    Paths();
    ~Paths() override;
    lib::Result<std::filesystem::path> roaming_dir() const override;
    lib::Result<std::filesystem::path> local_dir() const override;
    lib::Result<std::filesystem::path> temp_dir() const override;
    const std::filesystem::path& root() const { return root_; }
    void make_unknown() { unknown_ = true; }

private:
    std::filesystem::path root_;
    bool unknown_ = false;
};

class WindowBuilder;

class App : public shell::App {
public:
    App();
    ~App() override;

    std::shared_ptr<shell::Window> window(std::string_view label) override;
    lib::Result<std::unique_ptr<shell::WindowBuilder>> window_builder(shell::WindowOptions options) override;
    void exit(int code) override;
    void restart() override;
    // Counts the clean-ups and, as the real shell, lets go of every window.
    void cleanup_before_exit() override;
    const shell::Paths& paths() const override { return paths_; }
    shell::Tasks& tasks() override { return tasks_; }
    std::vector<std::string> args() const override;

    // Test controls.
    std::shared_ptr<Window> add_window(std::string label = "main",
                                       std::string url = "pelorant://pelorant.invalid/index.html");
    void remove_window(const std::string& label);
    void set_args(std::vector<std::string> args);
    std::optional<int> exit_code() const;
    int restarts() const;
    int cleanups() const;
    Tasks& fake_tasks() { return tasks_; }
    Paths& fake_paths() { return paths_; }
    void fail_builder(std::string error);
    void fail_build(std::string error);

    // What the last builder was given.
    struct Built {
        shell::WindowOptions options;
        std::vector<std::string> init_scripts;
        std::function<void(shell::Window&, const shell::PageLoad&)> page_load;
        std::function<bool(const shell::Navigation&)> navigation;
        std::function<bool(shell::Window&, const shell::KeyPress&)> key;
        std::function<bool(shell::PageRequest)> page_request;
    };
    std::optional<Built> built() const;

private:
    friend class WindowBuilder;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Window>, std::less<>> windows_;
    std::vector<std::string> args_{"pelorant"};
    std::optional<int> exit_code_;
    int restarts_ = 0;
    int cleanups_ = 0;
    std::optional<std::string> builder_error_;
    std::optional<std::string> build_error_;
    std::optional<Built> built_;
    Paths paths_;
    Tasks tasks_;  // last, so that task threads are joined before the rest goes
};

// A reply whose answer the test can read.
struct RecordedReply {
    std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
    std::shared_ptr<std::optional<std::pair<bool, std::string>>> answer =
        std::make_shared<std::optional<std::pair<bool, std::string>>>();
    std::shared_ptr<int> count = std::make_shared<int>(0);

    shell::Reply reply() const;
    std::optional<std::pair<bool, std::string>> get() const;
    int answers() const;
};

}  // namespace fake
