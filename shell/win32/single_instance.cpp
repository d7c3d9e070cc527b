/*
 * Keeps one running client per identifier. acquire creates a named mutex; a process that finds it
 * already existing hands its arguments and working folder to the holder through WM_COPYDATA and
 * exits. The holder's listen starts a thread owning a message-only window named from the
 * identifier, which hand_over finds with FindWindowExW. Received messages are checked, decoded and
 * given to on_start on that thread. release posts WM_CLOSE to end that thread's loop, joins it,
 * then closes the mutex.
 */
#include "shell/win32/single_instance.hpp"

#include <cstdio>
#include <cstdlib>
#include <future>

#include "lib/os/os_error.hpp"
#include "lib/os/wide_windows.hpp"
#include "shell/process_args.hpp"

namespace shell::win32 {

namespace {

// Marks a WM_COPYDATA message as a second start, so that other messages of that kind are ignored.
constexpr ULONG_PTR second_start_marker = 0x50534931;  // "PSI1"

// A running client that does not take the message in this time is taken as hung.
constexpr UINT send_timeout_ms = 5000;

// Reads the thread's last error when called, so it must run right after the failing call.
std::string last_error(const char* what) {
    return std::string("single instance: ") + what + ": " + lib::os::error_text(static_cast<int>(GetLastError()));
}

// GetCurrentDirectoryW first reports the size including the terminating null, then the length
// without it; a length that reaches the size means the folder changed between the calls, and an
// empty string comes back.
std::string current_folder() {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return {};
    std::wstring folder(size, L'\0');
    const DWORD length = GetCurrentDirectoryW(size, folder.data());
    if (length == 0 || length >= size) return {};
    folder.resize(length);
    return lib::text::from_wide(folder);
}

}  // namespace

InstanceNames instance_names(const std::string& identifier) {
    const std::wstring wide = lib::text::to_wide(identifier);
    return {wide + L"-sim", wide + L"-sic", wide + L"-siw"};
}

SingleInstanceGuard::SingleInstanceGuard(InstanceNames names, HANDLE mutex) : names_(std::move(names)), mutex_(mutex) {}

SingleInstanceGuard::~SingleInstanceGuard() { release(); }

lib::Result<std::unique_ptr<SingleInstanceGuard>> SingleInstanceGuard::acquire(const InstanceNames& names) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, names.mutex.c_str());
    if (mutex == nullptr) return lib::fail(last_error("cannot create the mutex"));
    // The handle is valid even when the mutex already exists; closing it leaves the other
    // process's mutex untouched, and the empty guard tells the caller to hand over.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return std::unique_ptr<SingleInstanceGuard>();
    }
    return std::unique_ptr<SingleInstanceGuard>(new SingleInstanceGuard(names, mutex));
}

lib::Status SingleInstanceGuard::listen(std::function<void(SecondStart)> on_start) {
    // A second call while listening, or a call after release has dropped the mutex, returns
    // success and changes nothing.
    if (window_thread_.joinable() || mutex_ == nullptr) return {};
    on_start_ = std::move(on_start);
    std::promise<lib::Status> opened;
    auto window_opened = opened.get_future();
    // The thread captures this, so the guard must outlive it, which release ensures by joining.
    // The promise makes listen block until the window exists or has failed.
    window_thread_ = std::thread([this, opened = std::move(opened)]() mutable {
        const HINSTANCE module = GetModuleHandleW(nullptr);
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = window_procedure;
        window_class.hInstance = module;
        window_class.lpszClassName = names_.window_class.c_str();
        if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            opened.set_value(lib::fail(last_error("cannot register the window class")));
            return;
        }
        // A message-only window: never shown, and found only by those who look for message windows.
        window_ = CreateWindowExW(0, names_.window_class.c_str(), names_.window_name.c_str(), 0, 0, 0, 0, 0,
                                  HWND_MESSAGE, nullptr, module, this);
        if (window_ == nullptr) {
            opened.set_value(lib::fail(last_error("cannot open the message window")));
            UnregisterClassW(names_.window_class.c_str(), module);
            return;
        }
        opened.set_value(lib::Status{});
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
        UnregisterClassW(names_.window_class.c_str(), module);
    });
    auto status = window_opened.get();
    // On failure the thread has already returned, so this join does not block.
    if (!status) window_thread_.join();
    return status;
}

LRESULT CALLBACK SingleInstanceGuard::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // WM_NCCREATE carries the guard as the creation parameter; messages that come before it see a
    // null guard.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* guard = reinterpret_cast<SingleInstanceGuard*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_COPYDATA:
            if (guard != nullptr) guard->receive(*reinterpret_cast<const COPYDATASTRUCT*>(lparam));
            // TRUE is returned even for dropped messages, so the sender cannot tell a refused
            // message from an accepted one.
            return TRUE;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

void SingleInstanceGuard::receive(const COPYDATASTRUCT& data) const {
    // A foreign sender's message, an empty one or one above second_start_max_size is dropped
    // before any copy.
    if (data.dwData != second_start_marker || data.lpData == nullptr || data.cbData > second_start_max_size) return;
    // The sender's memory is only lent for the call: the message is copied before anything else happens.
    const std::string message(static_cast<const char*>(data.lpData), data.cbData);
    auto start = decode_second_start(message);
    if (start && on_start_) on_start_(std::move(*start));
}

void SingleInstanceGuard::release() {
    if (window_thread_.joinable()) {
        PostMessageW(window_, WM_CLOSE, 0, 0);
        // When release is called on the window thread itself, for instance from on_start, joining
        // would deadlock, so the thread is detached.
        if (window_thread_.get_id() == std::this_thread::get_id()) {
            window_thread_.detach();
        } else {
            window_thread_.join();
        }
        window_ = nullptr;
    }
    if (mutex_ != nullptr) {
        CloseHandle(mutex_);
        mutex_ = nullptr;
    }
}

lib::Status hand_over(const InstanceNames& names, const SecondStart& start, HandOverPatience patience) {
    HWND window = nullptr;
    // Example: the default 40 tries, 25 ms apart, wait about 975 ms in all, since no sleep follows
    // the last try.
    for (int attempt = 0; attempt < patience.tries; ++attempt) {
        window = FindWindowExW(HWND_MESSAGE, nullptr, names.window_class.c_str(), names.window_name.c_str());
        if (window != nullptr) break;
        if (attempt + 1 < patience.tries) Sleep(static_cast<DWORD>(patience.interval.count()));
    }
    if (window == nullptr) return lib::fail("single instance: the running client's window did not appear");

    // Only a process that may take the foreground can hand that right on; the running client asks for it.
    DWORD running_process = 0;
    GetWindowThreadProcessId(window, &running_process);
    if (running_process != 0) AllowSetForegroundWindow(running_process);

    const std::string message = encode_second_start(start);
    COPYDATASTRUCT data{};
    data.dwData = second_start_marker;
    data.cbData = static_cast<DWORD>(message.size());
    data.lpData = const_cast<char*>(message.data());
    DWORD_PTR answer = 0;
    // With SMTO_ABORTIFHUNG the call returns at once if the receiving thread seems hung; otherwise
    // it waits at most send_timeout_ms.
    if (SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG | SMTO_BLOCK,
                            send_timeout_ms, &answer) == 0) {
        return lib::fail(last_error("cannot send to the running client"));
    }
    return {};
}

lib::Result<std::unique_ptr<SingleInstanceGuard>> become_running_client(const std::string& identifier,
                                                                        std::function<void(SecondStart)> on_start) {
    const InstanceNames names = instance_names(identifier);
    auto guard = SingleInstanceGuard::acquire(names);
    if (!guard) return guard;
    if (!*guard) {
        (void)hand_over(names, {process_args(), current_folder()});
        // Flushes every C output stream, since _exit skips that.
        std::fflush(nullptr);
        // As on Linux: the process ends here, without running anybody's clean-up.
        _exit(0);
    }
    // A failure here drops the guard on return, and its destructor releases the mutex it already
    // holds.
    if (auto listening = (*guard)->listen(std::move(on_start)); !listening) return lib::fail(listening.error());
    return guard;
}

}  // namespace shell::win32
