/*
 * Implements the test doubles: a window that records calls and runs one password prompt, a task
 * runner on real threads with a fake clock for timers, per-process temporary folders, and an app
 * that hands out windows and builders. Every accessor takes its object's mutex, so a test may read
 * state while task threads change it. Callbacks from the code under test (prompt hooks, event
 * hooks, submit answers) are copied out and called with the lock released, so a callback that
 * calls back into the same object does not block on the mutex it holds.
 */
#include "tests/support/fake_shell.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>

namespace fake {

Window::Window(std::string label, std::string url) : label_(std::move(label)), url_(std::move(url)) {}

// A failure set by fail_url wins over the stored address until set_url clears it.
lib::Result<std::string> Window::url() const {
    std::lock_guard lock(mutex_);
    if (url_error_) return lib::fail(*url_error_);
    return url_;
}

// Shares url_error_ with url(), so one fail_url makes both queries fail.
lib::Result<bool> Window::shows_error_page() const {
    std::lock_guard lock(mutex_);
    if (url_error_) return lib::fail(*url_error_);
    return error_page_;
}

// Only records the script; nothing runs, and the call always succeeds.
lib::Status Window::eval(std::string script) {
    std::lock_guard lock(mutex_);
    scripts_.push_back(std::move(script));
    return {};
}

lib::Status Window::load(std::string url) {
    std::lock_guard lock(mutex_);
    loads_.push_back(std::move(url));
    return {};
}

lib::Status Window::replace(std::string url) {
    std::lock_guard lock(mutex_);
    replaces_.push_back(std::move(url));
    return {};
}

// Only one prompt is open at a time: a second is refused at once through its closed hook, called
// after unlocking so the hook may call back into this window.
lib::Status Window::ask_password(shell::PasswordPrompt prompt) {
    std::unique_lock lock(mutex_);
    if (prompt_) {
        // As the shell's: this one never shows.
        lock.unlock();
        if (prompt.closed) prompt.closed();
        return {};
    }
    // A new prompt starts with no message and a new generation, so a late answer to an earlier
    // prompt's submit is ignored.
    prompt_ = std::move(prompt);
    prompt_message_.reset();
    ++prompt_generation_;
    ++prompts_opened_;
    return {};
}

lib::Status Window::set_exit_bar(std::optional<shell::ExitBar> bar) {
    std::lock_guard lock(mutex_);
    exit_bar_ = std::move(bar);
    return {};
}

lib::Status Window::show_exit_bar_hint() {
    std::lock_guard lock(mutex_);
    // A hint counts only while an exit bar is laid.
    if (exit_bar_) ++exit_bar_hints_;
    return {};
}

lib::Status Window::set_on_all_desktops(bool on) {
    std::lock_guard lock(mutex_);
    on_all_desktops_ = on;
    return {};
}

std::optional<shell::ExitBar> Window::exit_bar() const {
    std::lock_guard lock(mutex_);
    return exit_bar_;
}

int Window::exit_bar_hints() const {
    std::lock_guard lock(mutex_);
    return exit_bar_hints_;
}

bool Window::on_all_desktops() const {
    std::lock_guard lock(mutex_);
    return on_all_desktops_;
}

bool Window::prompt_open() const {
    std::lock_guard lock(mutex_);
    return prompt_.has_value();
}

std::optional<std::string> Window::prompt_message() const {
    std::lock_guard lock(mutex_);
    return prompt_message_;
}

std::optional<std::string> Window::prompt_action() const {
    std::lock_guard lock(mutex_);
    if (!prompt_) return std::nullopt;
    return prompt_->action;
}

std::optional<shell::PasswordPrompt> Window::prompt() const {
    std::lock_guard lock(mutex_);
    return prompt_;
}

int Window::prompts_opened() const {
    std::lock_guard lock(mutex_);
    return prompts_opened_;
}

// The submit hook is copied and called outside the lock, since it may answer at once on this
// thread; the generation taken here ties its answer to this prompt.
void Window::submit_prompt(std::string typed) {
    std::function<void(std::string, shell::PasswordPrompt::Settle)> submit;
    unsigned generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (!prompt_) return;
        submit = prompt_->submit;
        generation = prompt_generation_;
    }
    // The answer may come later, on another thread. No failure closes the prompt and bumps the
    // generation; a failure text becomes the message. If the prompt was cancelled or replaced
    // meanwhile, the generations differ and the answer is dropped: e.g. 3 is captured, a cancel
    // makes it 4, and the late answer is ignored. It captures this, so the window must outlive any
    // pending answer.
    submit(std::move(typed), [this, generation](std::optional<std::string> failure) {
        std::lock_guard lock(mutex_);
        if (!prompt_ || generation != prompt_generation_) return;
        if (!failure) {
            prompt_.reset();
            ++prompt_generation_;
            return;
        }
        prompt_message_ = std::move(failure);
    });
}

// The closed hook is moved out and the prompt cleared under the lock, then the hook runs unlocked;
// the generation bump voids any pending submit answer.
void Window::cancel_prompt() {
    std::function<void()> closed;
    {
        std::lock_guard lock(mutex_);
        if (!prompt_) return;
        closed = std::move(prompt_->closed);
        prompt_.reset();
        ++prompt_generation_;
    }
    if (closed) closed();
}

lib::Status Window::end_web_process() {
    std::lock_guard lock(mutex_);
    ++web_process_ends_;
    return {};
}

// While fail_fullscreen holds an error, both this query and the setter fail with it, and the flag
// keeps its value.
lib::Result<bool> Window::is_fullscreen() const {
    std::lock_guard lock(mutex_);
    if (fullscreen_error_) return lib::fail(*fullscreen_error_);
    return fullscreen_;
}

lib::Status Window::set_fullscreen(bool on) {
    std::lock_guard lock(mutex_);
    if (fullscreen_error_) return lib::fail(*fullscreen_error_);
    fullscreen_ = on;
    return {};
}

lib::Status Window::unminimize() {
    std::lock_guard lock(mutex_);
    ++unminimize_calls_;
    return {};
}

lib::Status Window::set_focus() {
    std::lock_guard lock(mutex_);
    ++focus_calls_;
    return {};
}

lib::Status Window::focus_webview() {
    std::lock_guard lock(mutex_);
    ++webview_focus_calls_;
    return {};
}

lib::Status Window::on_window_event(std::function<void(shell::WindowEvent&)> hook) {
    std::lock_guard lock(mutex_);
    hooks_.push_back(std::move(hook));
    return {};
}

// A new address also clears a failure set by fail_url.
void Window::set_url(std::string url) {
    std::lock_guard lock(mutex_);
    url_ = std::move(url);
    url_error_.reset();
}

void Window::fail_url(std::string error) {
    std::lock_guard lock(mutex_);
    url_error_ = std::move(error);
}

void Window::fail_fullscreen(std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    fullscreen_error_ = std::move(error);
}

// Reads the flag directly, so unlike is_fullscreen it ignores fail_fullscreen.
bool Window::fullscreen() const {
    std::lock_guard lock(mutex_);
    return fullscreen_;
}

void Window::set_error_page(bool shown) {
    std::lock_guard lock(mutex_);
    error_page_ = shown;
}

// Hooks are copied under the lock and run without it, so a hook may register another hook or query
// the window; a hook added during a send runs from the next send on.
void Window::send(shell::WindowEvent& event) {
    std::vector<std::function<void(shell::WindowEvent&)>> hooks;
    {
        std::lock_guard lock(mutex_);
        hooks = hooks_;
    }
    for (auto& hook : hooks) hook(event);
}

// The request lives in this frame and hooks reach it through the event, so no hook may keep it
// past the send; the result is whether any hook prevented the close.
bool Window::request_close() {
    shell::CloseRequest request;
    shell::WindowEvent event{shell::WindowEvent::Kind::CloseRequested, &request};
    send(event);
    return request.prevented();
}

void Window::emit(shell::WindowEvent::Kind kind) {
    // Events other than close requests carry a null payload.
    shell::WindowEvent event{kind, nullptr};
    send(event);
}

std::vector<std::string> Window::scripts() const {
    std::lock_guard lock(mutex_);
    return scripts_;
}

std::vector<std::string> Window::loads() const {
    std::lock_guard lock(mutex_);
    return loads_;
}

std::vector<std::string> Window::replaces() const {
    std::lock_guard lock(mutex_);
    return replaces_;
}

int Window::web_process_ends() const {
    std::lock_guard lock(mutex_);
    return web_process_ends_;
}

int Window::unminimize_calls() const {
    std::lock_guard lock(mutex_);
    return unminimize_calls_;
}

int Window::focus_calls() const {
    std::lock_guard lock(mutex_);
    return focus_calls_;
}

int Window::webview_focus_calls() const {
    std::lock_guard lock(mutex_);
    return webview_focus_calls_;
}

// Held blocking work is started rather than lost, pending timers are dropped unrun, and wait joins
// every thread, including those that tasks start, so no thread outlives the object.
Tasks::~Tasks() {
    release_blocking();
    drop_timers();
    wait();
}

// Each task gets its own thread at once; the thread object is kept until wait joins it.
void Tasks::spawn(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    ++spawned_;
    threads_.emplace_back(std::move(task));
}

void Tasks::spawn_blocking(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    ++spawned_blocking_;
    // While holding, work stays unstarted but is still counted as spawned.
    if (hold_blocking_) {
        held_.push_back(std::move(work));
        return;
    }
    threads_.emplace_back(std::move(work));
}

void Tasks::hold_blocking() {
    std::lock_guard lock(mutex_);
    hold_blocking_ = true;
}

void Tasks::release_blocking() {
    std::lock_guard lock(mutex_);
    hold_blocking_ = false;
    for (auto& work : held_) threads_.emplace_back(std::move(work));
    held_.clear();
}

void Tasks::wait() {
    // Tasks may spawn further tasks, so keep joining until none is left.
    for (;;) {
        // Threads are taken out under the lock and joined without it, because a running task that
        // spawns needs the lock.
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            threads.swap(threads_);
        }
        if (threads.empty()) return;
        for (auto& thread : threads) thread.join();
    }
}

void Tasks::spawn_after(std::chrono::milliseconds delay, std::function<void()> task) {
    std::lock_guard lock(mutex_);
    // The due time is on the fake clock, now_ plus delay; nothing runs until advance reaches it.
    timers_.push_back(Timer{now_ + delay, std::move(task)});
}

void Tasks::advance(std::chrono::milliseconds by) {
    std::vector<Timer> due;
    {
        std::lock_guard lock(mutex_);
        now_ += by;
        // stable_partition keeps setting order on each side; due timers move out and later ones
        // stay.
        auto later = std::stable_partition(timers_.begin(), timers_.end(),
                                           [this](const Timer& timer) { return timer.due <= now_; });
        std::move(timers_.begin(), later, std::back_inserter(due));
        timers_.erase(timers_.begin(), later);
    }
    // Due timers start in due order, ties in setting order; e.g. timers set for 30 ms then 10 ms,
    // advanced by 50, spawn the 10 ms one first. Each runs on its own thread, so start order is
    // not finish order.
    std::stable_sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) { return a.due < b.due; });
    for (auto& timer : due) spawn(std::move(timer.task));
}

std::chrono::milliseconds Tasks::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

// Alternates joining threads with jumping the clock to the earliest pending timer, so timers that
// tasks set also run. It returns only once threads are joined and no timer is left, so a task that
// always sets a new timer keeps it looping.
void Tasks::settle() {
    for (;;) {
        wait();
        std::optional<std::chrono::milliseconds> next;
        {
            std::lock_guard lock(mutex_);
            for (const auto& timer : timers_) {
                if (!next || timer.due < *next) next = timer.due;
            }
            if (!next) return;
        }
        // Clamped to zero for a timer already due; e.g. now at 100 ms and the next timer at 250 ms
        // advance by 150.
        advance(std::max(*next - now(), std::chrono::milliseconds(0)));
    }
}

void Tasks::drop_timers() {
    std::vector<Timer> dropped;
    {
        std::lock_guard lock(mutex_);
        // Timers are swapped out under the lock and destroyed after it is released.
        dropped.swap(timers_);
    }
}

void Tasks::drop_blocking() {
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(held_);
    }
}

int Tasks::pending_timers() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(timers_.size());
}

int Tasks::spawned() const {
    std::lock_guard lock(mutex_);
    return spawned_;
}

int Tasks::spawned_blocking() const {
    std::lock_guard lock(mutex_);
    return spawned_blocking_;
}

Paths::Paths() {
    static std::atomic<int> counter{0};
    // The process id and a process-wide counter keep each fake's folder distinct, across tests in
    // one process and across processes run side by side.
    root_ = std::filesystem::temp_directory_path() /
            ("pelorant-fake-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(root_);
}

Paths::~Paths() {
    std::error_code ignored;
    // Removal errors are ignored, as a destructor cannot report them.
    std::filesystem::remove_all(root_, ignored);
}

lib::Result<std::filesystem::path> Paths::roaming_dir() const {
    // After make_unknown all three folder queries fail; otherwise paths under root are returned,
    // not created.
    if (unknown_) return lib::fail("unknown path");
    return root_ / "roaming" / "es.pelorant.desktop";
}

lib::Result<std::filesystem::path> Paths::local_dir() const {
    if (unknown_) return lib::fail("unknown path");
    return root_ / "local" / "es.pelorant.desktop";
}

lib::Result<std::filesystem::path> Paths::temp_dir() const {
    if (unknown_) return lib::fail("unknown path");
    return root_ / "tmp";
}

// Collects what a client registers; build copies it into App::built_ and registers a window under
// the options' label, replacing any window with that label.
class WindowBuilder : public shell::WindowBuilder {
public:
    WindowBuilder(App& app, shell::WindowOptions options) : app_(app) { built_.options = std::move(options); }
    void add_init_script(std::string script) override { built_.init_scripts.push_back(std::move(script)); }
    void on_page_load(std::function<void(shell::Window&, const shell::PageLoad&)> hook) override {
        built_.page_load = std::move(hook);
    }
    void on_navigation(std::function<bool(const shell::Navigation&)> hook) override {
        built_.navigation = std::move(hook);
    }
    void on_key(std::function<bool(shell::Window&, const shell::KeyPress&)> hook) override {
        built_.key = std::move(hook);
    }
    void on_page_request(std::function<bool(shell::PageRequest)> hook) override {
        built_.page_request = std::move(hook);
    }
    lib::Result<std::shared_ptr<shell::Window>> build() override {
        {
            std::lock_guard lock(app_.mutex_);
            // A failure set by fail_build refuses the build before anything is recorded.
            if (app_.build_error_) return lib::fail(*app_.build_error_);
            app_.built_ = built_;
        }
        // add_window takes the app's mutex itself, so it is called only after the scope above has
        // released it.
        std::shared_ptr<shell::Window> window = app_.add_window(built_.options.label);
        return window;
    }

private:
    App& app_;
    App::Built built_;
};

App::App() = default;
// Joins every task thread before members go; tasks_, declared last, is destroyed first.
App::~App() { tasks_.wait(); }

std::shared_ptr<shell::Window> App::window(std::string_view label) {
    std::lock_guard lock(mutex_);
    // The transparent comparator lets a string_view find a key without building a string; an
    // unknown label gives nullptr.
    auto found = windows_.find(label);
    if (found == windows_.end()) return nullptr;
    return found->second;
}

lib::Result<std::unique_ptr<shell::WindowBuilder>> App::window_builder(shell::WindowOptions options) {
    std::lock_guard lock(mutex_);
    if (builder_error_) return lib::fail(*builder_error_);
    std::unique_ptr<shell::WindowBuilder> builder = std::make_unique<WindowBuilder>(*this, std::move(options));
    return builder;
}

void App::exit(int code) {
    std::lock_guard lock(mutex_);
    // Only the first exit code is kept; later calls leave it.
    if (!exit_code_) exit_code_ = code;
}

void App::restart() {
    std::lock_guard lock(mutex_);
    ++restarts_;
}

void App::cleanup_before_exit() {
    std::lock_guard lock(mutex_);
    ++cleanups_;
    // Clearing the map drops the app's references; windows held elsewhere live on.
    windows_.clear();
}

std::vector<std::string> App::args() const {
    std::lock_guard lock(mutex_);
    return args_;
}

std::shared_ptr<Window> App::add_window(std::string label, std::string url) {
    // The window is made before locking; a second window with the same label replaces the first in
    // the map.
    auto window = std::make_shared<Window>(label, std::move(url));
    std::lock_guard lock(mutex_);
    windows_[label] = window;
    return window;
}

void App::remove_window(const std::string& label) {
    std::lock_guard lock(mutex_);
    windows_.erase(label);
}

void App::set_args(std::vector<std::string> args) {
    std::lock_guard lock(mutex_);
    args_ = std::move(args);
}

std::optional<int> App::exit_code() const {
    std::lock_guard lock(mutex_);
    return exit_code_;
}

int App::restarts() const {
    std::lock_guard lock(mutex_);
    return restarts_;
}

int App::cleanups() const {
    std::lock_guard lock(mutex_);
    return cleanups_;
}

void App::fail_builder(std::string error) {
    std::lock_guard lock(mutex_);
    builder_error_ = std::move(error);
}

void App::fail_build(std::string error) {
    std::lock_guard lock(mutex_);
    build_error_ = std::move(error);
}

std::optional<App::Built> App::built() const {
    std::lock_guard lock(mutex_);
    return built_;
}

shell::Reply RecordedReply::reply() const {
    auto mutex = this->mutex;
    auto answer = this->answer;
    auto count = this->count;
    // The callback holds copies of the shared pointers, so it stays valid after this RecordedReply
    // goes; each call is counted and the last answer wins.
    return shell::Reply([mutex, answer, count](bool ok, std::string json) {
        std::lock_guard lock(*mutex);
        ++*count;
        *answer = std::make_pair(ok, std::move(json));
    });
}

std::optional<std::pair<bool, std::string>> RecordedReply::get() const {
    std::lock_guard lock(*mutex);
    // Empty until the reply's callback has run.
    return *answer;
}

int RecordedReply::answers() const {
    std::lock_guard lock(*mutex);
    return *count;
}

}  // namespace fake
