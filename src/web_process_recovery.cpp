#include "src/web_process_recovery.hpp"

#include <algorithm>
#include <memory>

#include "src/net.hpp"

namespace pelorant {

WebProcessRecovery::WebProcessRecovery(shell::App& app, std::string start_page)
    : app_(app), start_page_(std::move(start_page)) {}

void WebProcessRecovery::on_event(shell::WindowEvent::Kind kind, Clock::time_point now) {
    using Kind = shell::WindowEvent::Kind;
    bool now_back = false;
    // Read before the lock: the bound is that of the page which stopped answering.
    const bool play = kind == Kind::WebProcessUnresponsive && shows_play_page();
    {
        std::lock_guard lock(mutex_);
        if (kind == Kind::WebProcessUnresponsive) {
            if (!unresponsive_since_) {
                unresponsive_since_ = now;
                bound_ = play ? play_unresponsive_bound : unresponsive_bound;
            }
            return;
        }
        if (kind == Kind::WebProcessResponsive) {
            unresponsive_since_.reset();
            return;
        }
        if (kind != Kind::WebProcessEnded) return;
        unresponsive_since_.reset();
        while (!deaths_.empty() && now - deaths_.front() >= death_span) deaths_.pop_front();
        const bool recent = !deaths_.empty();
        deaths_.push_back(now);
        // Once slow, a process that dies within the span of the one before keeps it slow.
        slow_ = (slow_ && recent) || deaths_.size() >= static_cast<std::size_t>(deaths_in_span);
        if (slow_) {
            retry_at_ = now + slow_retry;
        } else {
            retry_at_.reset();
            now_back = true;
        }
    }
    if (now_back) bring_back();
}

std::optional<WebProcessRecovery::Clock::time_point> WebProcessRecovery::due() const {
    std::lock_guard lock(mutex_);
    std::optional<Clock::time_point> next = retry_at_;
    if (unresponsive_since_ && (!next || *unresponsive_since_ + bound_ < *next)) next = *unresponsive_since_ + bound_;
    return next;
}

void WebProcessRecovery::on_time(Clock::time_point now) {
    bool retry = false;
    bool hung = false;
    {
        std::lock_guard lock(mutex_);
        if (retry_at_ && now >= *retry_at_) {
            retry_at_.reset();
            retry = true;
        }
        if (unresponsive_since_ && now - *unresponsive_since_ >= bound_) {
            unresponsive_since_.reset();
            hung = true;
        }
    }
    // The ended process comes back through WebProcessEnded, where it counts as a death.
    if (hung) end_web_process();
    if (retry) bring_back();
}

void WebProcessRecovery::bring_back() {
    auto window = app_.window(shell::main_window_label);
    if (!window) return;
    (void)window->load(start_page_);
}

bool WebProcessRecovery::shows_play_page() const {
    auto window = app_.window(shell::main_window_label);
    if (!window) return false;
    const auto url = window->url();
    return url && is_play_page(*url);
}

void WebProcessRecovery::end_web_process() {
    if (auto window = app_.window(shell::main_window_label)) (void)window->end_web_process();
}

namespace {

// Sets a shell timer for the recovery's next timed step; once it has run, the one after it. A timer that finds
// nothing due (the page answered again meanwhile) does nothing.
void schedule(shell::App& app, const std::shared_ptr<WebProcessRecovery>& recovery) {
    using Clock = WebProcessRecovery::Clock;
    const auto due = recovery->due();
    if (!due) return;
    const auto delay = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now());
    app.tasks().spawn_after(std::max(delay, std::chrono::milliseconds{0}), [&app, recovery] {
        recovery->on_time(Clock::now());
        schedule(app, recovery);
    });
}

}  // namespace

lib::Status start_web_process_recovery(shell::App& app, shell::Window& window, std::string start_page) {
    auto recovery = std::make_shared<WebProcessRecovery>(app, std::move(start_page));
    return window.on_window_event([&app, recovery](shell::WindowEvent& event) {
        using Kind = shell::WindowEvent::Kind;
        if (event.kind != Kind::WebProcessEnded && event.kind != Kind::WebProcessUnresponsive &&
            event.kind != Kind::WebProcessResponsive) {
            return;
        }
        recovery->on_event(event.kind, WebProcessRecovery::Clock::now());
        schedule(app, recovery);
    });
}

}  // namespace pelorant
