#pragma once

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "lib/result.hpp"
#include "shell/app.hpp"
#include "shell/window.hpp"

namespace pelorant {

// How long the web process may stay unresponsive before it is ended; a game ("/play/" page) on a slow classroom
// PC may stall far longer without being lost.
inline constexpr std::chrono::seconds unresponsive_bound{15};
inline constexpr std::chrono::seconds play_unresponsive_bound{60};
// From the third death within this span on, the window is brought back on the slow timer only.
inline constexpr std::chrono::seconds death_span{60};
inline constexpr int deaths_in_span = 3;
inline constexpr std::chrono::seconds slow_retry{30};

// Brings the main window back when its web process ends (a crash, the system's memory limit) or stays
// unresponsive: the local screen is loaded anew, as at start-up, so that the search and the hand-over run again
// (the connection itself is not lost). The times are given by the caller, so that the decisions can be tested
// on a fake clock.
class WebProcessRecovery {
public:
    using Clock = std::chrono::steady_clock;

    // `start_page` is the local screen's start page, loaded to bring the window back.
    WebProcessRecovery(shell::App& app, std::string start_page);

    // One event of the main window; any thread.
    void on_event(shell::WindowEvent::Kind kind, Clock::time_point now);
    // When the next timed step is due; nothing while none is.
    std::optional<Clock::time_point> due() const;
    // Takes the timed steps that are due at `now`.
    void on_time(Clock::time_point now);

private:
    void bring_back();
    void end_web_process();
    bool shows_play_page() const;

    shell::App& app_;
    std::string start_page_;
    mutable std::mutex mutex_;
    std::deque<Clock::time_point> deaths_;  // those of the last span
    bool slow_ = false;
    std::optional<Clock::time_point> retry_at_;
    std::optional<Clock::time_point> unresponsive_since_;
    std::chrono::seconds bound_ = unresponsive_bound;  // of the page that stopped answering
};

// Attaches a recovery to the main window; its timed steps run on the shell's timers.
lib::Status start_web_process_recovery(shell::App& app, shell::Window& window, std::string start_page);

}  // namespace pelorant
