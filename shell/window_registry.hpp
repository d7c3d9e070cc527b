#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"

namespace shell {

// A backend's windows by label, safe from any thread. A closed window lives on until the process ends, as
// callbacks of its toolkit may still come for it.
template <class W>
class WindowRegistry {
public:
    std::shared_ptr<W> find(std::string_view label) const {
        std::lock_guard lock(mutex_);
        auto found = windows_.find(label);
        return found == windows_.end() ? nullptr : found->second;
    }

    template <class Match>
    std::shared_ptr<W> find_if(Match match) const {
        std::lock_guard lock(mutex_);
        for (const auto& [label, window] : windows_) {
            if (match(*window)) return window;
        }
        return nullptr;
    }

    // Fails when a window has the label already: labels are unique.
    lib::Status add(const std::string& label, std::shared_ptr<W> window) {
        std::lock_guard lock(mutex_);
        if (windows_.count(label)) return lib::fail("a window with the label `" + label + "` already exists");
        windows_[label] = std::move(window);
        return {};
    }

    // The window closed: true when it was the last one (and no clean-up runs), which ends the application.
    // A window that is not counted (its build failed) is no last one.
    bool closed(std::string_view label) {
        std::lock_guard lock(mutex_);
        auto found = windows_.find(label);
        if (found == windows_.end()) return false;
        closed_.push_back(found->second);
        windows_.erase(found);
        return windows_.empty() && !cleaning_up_;
    }

    // From now on no close is the last one; gives the windows still open.
    std::vector<std::shared_ptr<W>> clean_up() {
        std::lock_guard lock(mutex_);
        cleaning_up_ = true;
        std::vector<std::shared_ptr<W>> open;
        for (const auto& [label, window] : windows_) open.push_back(window);
        return open;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<W>, std::less<>> windows_;
    std::vector<std::shared_ptr<W>> closed_;
    bool cleaning_up_ = false;
};

}  // namespace shell
