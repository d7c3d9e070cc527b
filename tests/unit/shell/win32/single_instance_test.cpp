/*
 * Checks the single-instance guard: a named mutex that only the first holder gets, and a hidden
 * message window through which a later start of the client hands over its arguments and working
 * folder. The tests acquire a guard and listen for hand-overs. They run second_start.exe, found
 * beside this test binary, as the later start, and judge it by its exit code and running time.
 * Each test builds its names from a fresh identifier.
 */
#include "shell/win32/single_instance.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>

#include "lib/os/wide_windows.hpp"

namespace {

using namespace std::chrono_literals;

// An identifier of its own for each test, so that no other test or run meets its mutex and window.
std::string unique_identifier() {
    static std::atomic<int> counter{0};
    // The process id keeps separate runs apart, and the counter keeps tests within one run apart.
    return "es.pelorant.test" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
}

std::filesystem::path beside_this_program(const wchar_t* name) {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return std::filesystem::path(std::wstring(buffer, length)).parent_path() / name;
}

struct Finished {
    DWORD exit_code = 0;
    std::chrono::steady_clock::duration took{};
};

// Starts the helper program as a second start of the client and waits for its end.
Finished run_second_start(const std::wstring& arguments, const std::filesystem::path& folder) {
    const auto program = beside_this_program(L"second_start.exe");
    // The quoted program path is repeated as the first word, so the helper's own argument list
    // starts with its program, as the received args below expect.
    std::wstring command_line = L"\"" + program.wstring() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const auto started = std::chrono::steady_clock::now();
    // CreateProcessW may write into the command line buffer, hence data() on a non-const string;
    // the helper runs in folder, which is the working folder it hands over.
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process)) {
        ADD_FAILURE() << "cannot start " << program.string() << ": " << GetLastError();
        // The test is already marked failed at this point; the default Finished has exit code 0
        // and no duration.
        return {};
    }
    Finished finished;
    // Waits at most a minute; if the helper is still running, the exit code read below is
    // STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0) << "the second start did not end";
    finished.took = std::chrono::steady_clock::now() - started;
    GetExitCodeProcess(process.hProcess, &finished.exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return finished;
}

TEST(InstanceNames, AreTheIdentifierWithTheGuardsSuffixes) {
    const auto names = shell::win32::instance_names("es.pelorant.desktop");
    EXPECT_EQ(names.mutex, L"es.pelorant.desktop-sim");
    EXPECT_EQ(names.window_class, L"es.pelorant.desktop-sic");
    EXPECT_EQ(names.window_name, L"es.pelorant.desktop-siw");
}

TEST(SingleInstanceGuard, OneProcessHoldsTheMutexUntilItLetsGo) {
    const auto names = shell::win32::instance_names(unique_identifier());
    auto first = shell::win32::SingleInstanceGuard::acquire(names);
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_NE(*first, nullptr);
    auto second = shell::win32::SingleInstanceGuard::acquire(names);
    ASSERT_TRUE(second.ok()) << second.error();
    // acquire succeeds but yields a null guard when the mutex is already held, so a failure to
    // acquire and coming second are told apart.
    EXPECT_EQ(*second, nullptr);

    // listen is called before release so that the acquire and listen below show that both the
    // mutex and the window class were freed.
    ASSERT_TRUE((*first)->listen([](shell::SecondStart) {}));
    (*first)->release();
    auto next = shell::win32::SingleInstanceGuard::acquire(names);
    ASSERT_TRUE(next.ok()) << next.error();
    ASSERT_NE(*next, nullptr);
    EXPECT_TRUE((*next)->listen([](shell::SecondStart) {})) << "the window class can be registered again";
}

TEST(SingleInstanceGuard, ASecondProcessHandsItsArgumentsAndFolderOverAndEndsWithZero) {
    const std::string identifier = unique_identifier();
    auto guard = shell::win32::SingleInstanceGuard::acquire(shell::win32::instance_names(identifier));
    ASSERT_TRUE(guard.ok() && *guard);
    std::promise<shell::SecondStart> received;
    ASSERT_TRUE((*guard)->listen([&](shell::SecondStart start) { received.set_value(std::move(start)); }));

    const auto folder = std::filesystem::temp_directory_path();
    // The last argument holds an unpaired surrogate, which reaches the running client as U+FFFD.
    const auto finished = run_second_start(lib::text::to_wide(identifier) + L" --server=10.0.0.5 a\xD800z", folder);
    EXPECT_EQ(finished.exit_code, 0u);

    auto future = received.get_future();
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    const auto start = future.get();
    ASSERT_EQ(start.args.size(), 4u);
    // The first argument is the helper's own path, so only its name is checked.
    EXPECT_NE(start.args[0].find("second_start"), std::string::npos) << start.args[0];
    EXPECT_EQ(start.args[1], identifier);
    EXPECT_EQ(start.args[2], "--server=10.0.0.5");
    EXPECT_EQ(start.args[3], "a\xEF\xBF\xBDz");
    // Appending an empty name gives both paths a trailing separator, so the comparison does not
    // depend on whether either one already ends in one.
    EXPECT_EQ(std::filesystem::path(lib::text::to_wide(start.cwd)) / "", folder / "");
}

TEST(SingleInstanceGuard, ASecondStartEndsWithZeroWhenTheWindowNeverAppears) {
    const std::string identifier = unique_identifier();
    // The mutex is held, but nobody opens the window.
    auto guard = shell::win32::SingleInstanceGuard::acquire(shell::win32::instance_names(identifier));
    ASSERT_TRUE(guard.ok() && *guard);

    const auto finished = run_second_start(lib::text::to_wide(identifier), std::filesystem::temp_directory_path());
    // Even when it finds no window to hand over to, the helper still ends with exit code zero.
    EXPECT_EQ(finished.exit_code, 0u);
    // Forty looks 25 ms apart; the upper bound only catches a second start that waits without end.
    EXPECT_GE(finished.took, 900ms);
    EXPECT_LT(finished.took, 30s);
}

TEST(SingleInstanceGuard, OtherCopyDataMessagesAreIgnored) {
    const auto names = shell::win32::instance_names(unique_identifier());
    auto guard = shell::win32::SingleInstanceGuard::acquire(names);
    ASSERT_TRUE(guard.ok() && *guard);
    std::atomic<int> starts{0};
    ASSERT_TRUE((*guard)->listen([&](shell::SecondStart) { ++starts; }));
    // The window has HWND_MESSAGE as its parent, so the search must look there, using the class
    // and window names from instance_names.
    const HWND window = FindWindowExW(HWND_MESSAGE, nullptr, names.window_class.c_str(), names.window_name.c_str());
    ASSERT_NE(window, nullptr);

    const std::string valid = shell::encode_second_start({{"p.exe"}, "C:\\"});
    // dwData of 0 is not the guard's mark, while the payload is a correctly encoded second start,
    // so the mark alone decides that the message is ignored.
    COPYDATASTRUCT foreign{0, static_cast<DWORD>(valid.size()), const_cast<char*>(valid.data())};
    // SendMessageW returns only after the window has handled the message, so starts can be checked
    // at once.
    SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&foreign));
    EXPECT_EQ(starts, 0) << "a message without the guard's mark";
    // hand_over sends the same start with the guard's mark, and this one is counted.
    ASSERT_TRUE(shell::win32::hand_over(names, {{"p.exe"}, "C:\\"}));
    EXPECT_EQ(starts, 1);
}

}  // namespace
