#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "lib/result.hpp"
#include "shell/second_start.hpp"

namespace shell::win32 {

// The names of the guard's system objects, each the identifier with a suffix. They carry no namespace prefix,
// so only starts under the same logon see each other.
struct InstanceNames {
    std::wstring mutex;         // "{identifier}-sim"
    std::wstring window_class;  // "{identifier}-sic"
    std::wstring window_name;   // "{identifier}-siw"
};

InstanceNames instance_names(const std::string& identifier);

// Holds the named mutex that marks this process as the running client, and the hidden message window that
// second starts send themselves to.
class SingleInstanceGuard {
public:
    // The guard, or nullptr when another process holds the mutex.
    static lib::Result<std::unique_ptr<SingleInstanceGuard>> acquire(const InstanceNames& names);
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // Opens the message window on a thread of its own; `on_start` runs on that thread for every second start.
    lib::Status listen(std::function<void(SecondStart)> on_start);
    // Closes the window and lets the mutex go (before the process hands over to another program, or at exit).
    void release();

private:
    SingleInstanceGuard(InstanceNames names, HANDLE mutex);
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void receive(const COPYDATASTRUCT& data) const;

    InstanceNames names_;
    HANDLE mutex_ = nullptr;
    HWND window_ = nullptr;
    std::function<void(SecondStart)> on_start_;
    std::thread window_thread_;
};

struct HandOverPatience {
    int tries = 40;
    std::chrono::milliseconds interval{25};
};

// Looks for the running client's message window up to `patience.tries` times, `patience.interval` apart, lets
// the running client come to the foreground and sends it this start.
lib::Status hand_over(const InstanceNames& names, const SecondStart& start, HandOverPatience patience = {});

// Start-up's use of the guard: either this process becomes the running client (the guard comes back, already
// listening) or it hands this start (its arguments and working folder) over and ends with exit code 0, also
// when the running client's window did not appear in time or the sending failed.
lib::Result<std::unique_ptr<SingleInstanceGuard>> become_running_client(const std::string& identifier,
                                                                        std::function<void(SecondStart)> on_start);

}  // namespace shell::win32
