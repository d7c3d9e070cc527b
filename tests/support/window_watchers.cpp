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
        auto attached = std::make_shared<pelorant::WebProcessRecovery>(app, std::move(start_page));
        return window.on_window_event([attached](shell::WindowEvent& event) {
            attached->on_event(event.kind, pelorant::WebProcessRecovery::Clock::now());
        });
    };
    return {watch, recovery};
}

}  // namespace fake
