/*
 * Runs the Win32 message loop on the thread that calls start_loop_thread, and lets any thread hand
 * work to it. post appends to a deque under queue_mutex and posts run_posted to a hidden
 * message-only window, whose procedure drains the whole queue on the loop. Work posted before that
 * window exists stays queued, and start_loop_thread posts one message for it once the window is
 * published. dispatch_one shows each key message to key_filter before translation, and quit_asked
 * lets a quit seen inside pump_until also end run_loop.
 */
#include "shell/webview2/loop.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "lib/os/os_error.hpp"

namespace shell::webview2 {

namespace {

// In the WM_APP range, so it cannot clash with a system message sent to the same window.
constexpr UINT run_posted = WM_APP + 1;
constexpr const wchar_t* loop_class = L"PelorantLoop";

// Atomic because on_loop_thread reads it from any thread.
std::atomic<std::thread::id> loop_thread;
std::mutex queue_mutex;
std::deque<std::function<void()>> queue;
// Read and written only under queue_mutex; null until start_loop_thread has made the window.
HWND loop_window = nullptr;
KeyFilter key_filter;
// Set and read only by functions that assert the loop thread, as is key_filter.
bool quit_asked = false;

std::function<void()> next_posted() {
    std::lock_guard lock(queue_mutex);
    // Null when empty, which ends the draining loop; the lock covers only the pop, so the work
    // runs unlocked and may post more.
    if (queue.empty()) return nullptr;
    auto work = std::move(queue.front());
    queue.pop_front();
    return work;
}

LRESULT CALLBACK loop_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != run_posted) return DefWindowProcW(window, message, wparam, lparam);
    // Every post sends one message; whatever is queued runs now, so a lost message delays nothing.
    while (auto work = next_posted()) work();
    return 0;
}

// One message: false once WM_QUIT came.
bool dispatch_one() {
    MSG message;
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    // GetMessageW gives 0 for WM_QUIT and -1 on failure; both end the loop.
    if (got == 0 || got == -1) return false;
    const bool key = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN || message.message == WM_KEYUP ||
                     message.message == WM_SYSKEYUP || message.message == WM_CHAR;
    // A filter that returns true takes the key: it is neither translated nor dispatched.
    if (key && key_filter && key_filter(message)) return true;
    TranslateMessage(&message);
    DispatchMessageW(&message);
    return true;
}

}  // namespace

lib::Status start_loop_thread() {
    // Recorded first, so on_loop_thread holds on this thread from here on.
    loop_thread = std::this_thread::get_id();
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com)) return lib::fail("cannot start COM on the main thread: " + lib::os::error_text(com));
    const HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = loop_procedure;
    window_class.hInstance = module;
    window_class.lpszClassName = loop_class;
    // A class already registered is accepted, so a second start does not fail here.
    if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return lib::fail("cannot register the loop's window class: " +
                         lib::os::error_text(static_cast<int>(GetLastError())));
    }
    // HWND_MESSAGE makes a message-only window: never shown, used only to receive run_posted.
    HWND window = CreateWindowExW(0, loop_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
    if (window == nullptr) {
        return lib::fail("cannot open the loop's message window: " +
                         lib::os::error_text(static_cast<int>(GetLastError())));
    }
    bool pending = false;
    {
        std::lock_guard lock(queue_mutex);
        loop_window = window;
        pending = !queue.empty();
    }
    // Posted outside the lock; one message drains everything queued before the window was
    // published.
    if (pending) PostMessageW(window, run_posted, 0, 0);
    return {};
}

bool on_loop_thread() { return loop_thread.load() == std::this_thread::get_id(); }

void assert_on_loop(std::source_location where) {
    if (on_loop_thread()) return;
    std::fprintf(stderr, "%s:%u: %s called off the message loop\n", where.file_name(),
                 static_cast<unsigned>(where.line()), where.function_name());
    std::abort();
}

void post(std::function<void()> work) {
    HWND window = nullptr;
    {
        std::lock_guard lock(queue_mutex);
        queue.push_back(std::move(work));
        window = loop_window;
    }
    // With no window yet, the work waits in the queue for start_loop_thread's message.
    if (window != nullptr) PostMessageW(window, run_posted, 0, 0);
}

void set_key_filter(KeyFilter filter) {
    assert_on_loop();
    key_filter = std::move(filter);
}

bool pump_until(const std::function<bool()>& done) {
    assert_on_loop();
    while (!done()) {
        // quit_asked is checked first: after an earlier quit, no more messages are taken.
        if (quit_asked || !dispatch_one()) {
            // The outer loop ends too.
            quit_asked = true;
            // WM_QUIT goes out again so that an enclosing pump also sees it.
            PostQuitMessage(0);
            return false;
        }
    }
    return true;
}

void run_loop() {
    assert_on_loop();
    while (!quit_asked && dispatch_one()) {
    }
}

void quit_loop() {
    assert_on_loop();
    // quit_asked stops run_loop and pump_until before they fetch another message, even when
    // WM_QUIT is still queued behind others.
    quit_asked = true;
    PostQuitMessage(0);
}

}  // namespace shell::webview2
