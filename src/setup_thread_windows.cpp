#include <windows.h>

#include "lib/os/os_error.hpp"
#include "lib/os/wide_windows.hpp"
#include "src/setup_thread.hpp"

namespace pelorant {

namespace {

// SetThreadDescription came with Windows 10; where the system lacks it the thread keeps no name.
void name_this_thread() {
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) return;
    const auto set_description =
        reinterpret_cast<SetDescription>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
    if (set_description != nullptr) set_description(GetCurrentThread(), lib::text::to_wide(setup_thread_name).c_str());
}

DWORD WINAPI run_body(void* body) {
    name_this_thread();
    (*static_cast<std::function<void()>*>(body))();
    return 0;
}

}  // namespace

lib::Status run_on_setup_thread(std::function<void()> body) {
    // The size is what the thread reserves for its stack, not what it commits at once.
    HANDLE thread =
        CreateThread(nullptr, setup_thread_stack_size, run_body, &body, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) {
        return lib::fail("unable to create thread with 8MiB stack: " +
                         lib::os::error_text(static_cast<int>(GetLastError())));
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return {};
}

}  // namespace pelorant
