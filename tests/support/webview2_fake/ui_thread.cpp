/*
 * Carries work onto the UI thread through a message-only window that start() creates. post() sends
 * a heap-allocated std::function as a private message. after() stores the function in a map keyed
 * by a timer id and arms a Win32 timer for it. window_procedure runs both kinds of work through
 * run() on the window's thread. The window handle and thread id are atomics because other threads
 * read them. The timer map and its counter are only valid after a successful start().
 */
#include "tests/support/webview2_fake/ui_thread.hpp"

#include <atomic>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>

// Linker-provided symbol whose address is this module's base. It serves as the module's HINSTANCE,
// whether the code is linked into an exe or a DLL.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace fake_webview2::ui {

namespace {

// WM_APP and above are reserved for private messages, so this value cannot collide with a system
// message.
constexpr UINT posted_work = WM_APP + 1;

std::atomic<HWND> window{nullptr};
std::atomic<DWORD> thread_id{0};
// Only touched on the UI thread.
std::map<UINT_PTR, std::function<void()>>* timers = nullptr;
UINT_PTR last_timer = 0;

// Work of the fake that throws (JSON it cannot write, memory) must not unwind through the system's frames.
void run(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fake WebView2: posted work failed: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "fake WebView2: posted work failed\n");
    }
}

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == posted_work) {
        // Takes back ownership of the function that post() allocated, so it is freed once the work
        // has run.
        const std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lparam));
        run(*work);
        return 0;
    }
    if (message == WM_TIMER) {
        // Win32 timers repeat until killed, so the timer is killed first to make each work item
        // one-shot.
        KillTimer(hwnd, wparam);
        const auto found = timers->find(wparam);
        if (found == timers->end()) return 0;
        // Moved out and erased before running, so work that calls after() again adds a fresh entry
        // without touching this one.
        const auto work = std::move(found->second);
        timers->erase(found);
        run(work);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

HINSTANCE module() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

void start() {
    if (window.load()) return;
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = module();
    window_class.lpszClassName = L"PelorantFakeWebView2Messages";
    RegisterClassW(&window_class);
    const HWND created =
        CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module(), nullptr);
    if (!created) {
        std::fprintf(stderr, "fake WebView2: no message window (error %lu)\n", GetLastError());
        return;
    }
    timers = new std::map<UINT_PTR, std::function<void()>>();
    thread_id = GetCurrentThreadId();
    // Set last, after timers and thread_id, so a non-null window means both are ready.
    window = created;
}

bool is_ui_thread() { return thread_id.load() == GetCurrentThreadId(); }

void post(std::function<void()> work) {
    auto* posted = new std::function<void()>(std::move(work));
    // If posting fails, window_procedure will never see the message, so the function is freed here
    // instead.
    if (!PostMessageW(window.load(), posted_work, 0, reinterpret_cast<LPARAM>(posted))) {
        std::fprintf(stderr, "fake WebView2: could not post to the UI thread (error %lu)\n", GetLastError());
        delete posted;
    }
}

void after(UINT milliseconds, std::function<void()> work) {
    // Ids start at 1 and only grow, so each pending work item gets its own map entry and timer id.
    const UINT_PTR id = ++last_timer;
    (*timers)[id] = std::move(work);
    SetTimer(window.load(), id, milliseconds, nullptr);
}

}  // namespace fake_webview2::ui
