#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/main_window.hpp"

namespace fake {

// Stands in for what setup_main_window starts beside the window, and starts no thread: it counts the starts of
// the connection watch, and records the start page of the client's own web process recovery, whose timed steps
// wait on the fake runtime's clock.
class WindowWatchers {
public:
    WindowWatchers() : state_(std::make_shared<State>()) {}

    pelorant::WindowWatchers starters() const;
    int watch_starts() const { return state_->watch_starts; }
    // The start page of every recovery started, in order.
    const std::vector<std::string>& recovery_start_pages() const { return state_->recovery_start_pages; }

private:
    struct State {
        int watch_starts = 0;
        std::vector<std::string> recovery_start_pages;
    };
    std::shared_ptr<State> state_;
};

}  // namespace fake
