/*
 * Checks on Windows that run_on_setup_thread runs its body on another thread whose stack spans 8
 * MiB. Where the system can report the thread name, it must equal setup_thread_name.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "lib/os/wide_windows.hpp"
#include "src/setup_thread.hpp"

namespace {

// GetThreadDescription came with Windows 10; nothing where the system lacks it.
std::optional<std::string> thread_name() {
    using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    // Looked up at run time, so the test still loads where kernel32 has no such function.
    const auto get_description = reinterpret_cast<GetDescription>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    if (get_description == nullptr) return std::nullopt;
    wchar_t* name = nullptr;
    if (FAILED(get_description(GetCurrentThread(), &name))) return std::nullopt;
    std::string text = lib::text::from_wide(name);
    // The system allocates the description, so it is freed with LocalFree once copied.
    LocalFree(name);
    return text;
}

TEST(RunOnSetupThread, RunsTheBodyOnAThreadThatReservesEightMebibytesAndWaits) {
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    std::optional<std::string> name;
    std::thread::id runner;
    auto started = pelorant::run_on_setup_thread([&] {
        GetCurrentThreadStackLimits(&low, &high);
        name = thread_name();
        runner = std::this_thread::get_id();
    });
    ASSERT_TRUE(started.ok()) << started.error();
    // The span between the stack limits is the whole reserved stack.
    EXPECT_EQ(high - low, 8u * 1024 * 1024);
    // The name is only checked where thread_name could read it.
    if (name) {
        EXPECT_EQ(*name, pelorant::setup_thread_name);
    }
    EXPECT_NE(runner, std::this_thread::get_id());
}

}  // namespace
