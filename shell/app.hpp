#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "lib/result.hpp"
#include "shell/paths.hpp"
#include "shell/tasks.hpp"
#include "shell/window.hpp"

namespace shell {

// The application handle. It lives for the whole process, so parts of the client keep plain references.
class App {
public:
    virtual ~App() = default;

    // The window with this label, or nullptr.
    virtual std::shared_ptr<Window> window(std::string_view label) = 0;
    virtual lib::Result<std::unique_ptr<WindowBuilder>> window_builder(WindowOptions options) = 0;
    // Ends the event loop; the process ends with this code.
    virtual void exit(int code) = 0;
    virtual void restart() = 0;
    // Releases what the shell holds (windows, web view data) before the process hands over to another program.
    virtual void cleanup_before_exit() = 0;
    virtual const Paths& paths() const = 0;
    virtual Tasks& tasks() = 0;
    // The process's arguments, the program path first, read anew at every call.
    virtual std::vector<std::string> args() const = 0;

    // Managed state: one shared object per type.
    template <class T>
    void manage(std::shared_ptr<T> value) {
        std::lock_guard lock(state_mutex_);
        state_[std::type_index(typeid(T))] = std::move(value);
    }
    template <class T>
    std::shared_ptr<T> state() const {
        std::lock_guard lock(state_mutex_);
        auto found = state_.find(std::type_index(typeid(T)));
        return found == state_.end() ? nullptr : std::static_pointer_cast<T>(found->second);
    }

private:
    mutable std::mutex state_mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> state_;
};

}  // namespace shell
