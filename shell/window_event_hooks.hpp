#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "shell/window.hpp"

namespace shell {

// The window-event hooks of one window: added from any thread, run on the loop in the order added.
class WindowEventHooks {
public:
    void add(std::function<void(WindowEvent&)> hook) {
        std::lock_guard lock(mutex_);
        hooks_.push_back(std::move(hook));
    }
    // A hook may add another while they run: that one runs from the next event on.
    void emit(WindowEvent& event) const {
        std::vector<std::function<void(WindowEvent&)>> hooks;
        {
            std::lock_guard lock(mutex_);
            hooks = hooks_;
        }
        for (auto& hook : hooks) hook(event);
    }
    void emit(WindowEvent::Kind kind) const {
        WindowEvent event{kind, nullptr};
        emit(event);
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void(WindowEvent&)>> hooks_;
};

}  // namespace shell
