#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib/result.hpp"
#include "shell/second_start.hpp"

namespace shell {

struct InstanceNames {
    std::filesystem::path lock_file;
    std::filesystem::path socket;
};

// The lock file and socket for an identifier: in $XDG_RUNTIME_DIR, else in the temporary folder with the user
// id in the names (the temporary folder is shared between users).
InstanceNames instance_names(const std::string& identifier, const std::optional<std::string>& runtime_dir,
                             const std::filesystem::path& temp_dir, unsigned user_id);

// Holds the lock that makes this process the running client, and listens for second starts.
class SingleInstanceGuard {
public:
    // The guard, or nullptr when another process holds the lock.
    static lib::Result<std::unique_ptr<SingleInstanceGuard>> acquire(const InstanceNames& names);
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // Accepts second starts on a thread of its own; `on_start` runs on that thread. Only peers of the same
    // user are heard.
    void listen(std::function<void(SecondStart)> on_start);
    // Removes the socket and lets the lock go (before an exec or at exit).
    void release();

private:
    SingleInstanceGuard(InstanceNames names, int lock_fd, int listen_fd);
    void accept_loop(std::function<void(SecondStart)> on_start);

    InstanceNames names_;
    int lock_fd_ = -1;
    int listen_fd_ = -1;
    std::thread listener_;
};

// Sends this start to the running client, trying to connect for up to `patience`.
lib::Status hand_over(const InstanceNames& names, const SecondStart& start, std::chrono::milliseconds patience);

}  // namespace shell
