/*
 * Hands out the two starters; each lambda copies the shared state pointer, so what it records
 * reaches the fake's getters and outlives the fake.
 */
#include "tests/support/window_watchers.hpp"

#include "src/web_process_recovery.hpp"

namespace fake {

pelorant::WindowWatchers WindowWatchers::starters() const {
    auto watch = [state = state_](shell::App&) -> lib::Status {
        ++state->watch_starts;
        return {};
    };
    auto recovery = [state = state_](shell::App& app, shell::Window& window, std::string start_page) -> lib::Status {
        state->recovery_start_pages.push_back(start_page);
        // The page is recorded before the real recovery starts.
        return pelorant::start_web_process_recovery(app, window, std::move(start_page));
    };
    return {watch, recovery};
}

}  // namespace fake
