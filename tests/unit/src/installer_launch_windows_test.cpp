/*
 * Checks the Windows installer launcher. It covers the messages made from ShellExecuteW's answers,
 * the errors for a missing program and for a file no program is associated with, where msiexec.exe
 * is found from SYSTEMROOT, and full hand-offs. In the hand-offs a small recorder program stands
 * in for msiexec or for an NSIS installer and writes the command line it received next to itself.
 * SYSTEMROOT belongs to the whole process, so every test that changes it holds a SavedSystemRoot
 * that restores it on destruction. The started program runs on its own, so its record is polled
 * for.
 */
#include "src/installer_launch_windows.hpp"

#include <windows.h>
// This builds on windows.h.
#include <gtest/gtest.h>
#include <shellapi.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "lib/os/file.hpp"
#include "lib/os/os_error.hpp"
#include "lib/os/wide_windows.hpp"
#include "lib/os/windows_command_line.hpp"
#include "tests/support/hand_off.hpp"

namespace {

// Some answers take the system's text for an error code, several answers share one fixed phrase,
// and any other answer, such as 1, 4 or 25, is reported by its number.
TEST(ShellExecuteFailure, FollowsTheAnswerTable) {
    const struct {
        std::intptr_t answer;
        std::string expected;
    } cases[] = {
        {0, "the system is out of memory or resources"},
        {SE_ERR_FNF, lib::os::error_text(2)},
        {SE_ERR_PNF, lib::os::error_text(3)},
        {SE_ERR_ACCESSDENIED, lib::os::error_text(5)},
        {SE_ERR_OOM, lib::os::error_text(8)},
        {ERROR_BAD_FORMAT, lib::os::error_text(11)},
        {SE_ERR_SHARE, "a sharing violation occurred"},
        {SE_ERR_ASSOCINCOMPLETE, "no application is associated with the installer"},
        {SE_ERR_NOASSOC, "no application is associated with the installer"},
        {SE_ERR_DDETIMEOUT, "the DDE transaction failed"},
        {SE_ERR_DDEFAIL, "the DDE transaction failed"},
        {SE_ERR_DDEBUSY, "the DDE transaction failed"},
        {SE_ERR_DLLNOTFOUND, "the specified DLL was not found"},
        {1, "ShellExecuteW failed with code 1"},
        {4, "ShellExecuteW failed with code 4"},
        {25, "ShellExecuteW failed with code 25"},
    };
    for (const auto& c : cases) EXPECT_EQ(pelorant::shell_execute_failure(c.answer), c.expected) << c.answer;
}

TEST(WindowsInstallerLauncher, AMissingProgramFailsWithTheSystemsText) {
    const auto missing = std::filesystem::temp_directory_path() / "Pelorant-9.9.9-installer-missing.exe";
    // A missing file fails at start with the system's own file-not-found text.
    const auto started = pelorant::platform_installer_launcher().start(missing.string(), "/P /UPDATE /R /ARGS");
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), lib::os::error_text(ERROR_FILE_NOT_FOUND));
}

// Puts SYSTEMROOT back as it was.
class SavedSystemRoot {
public:
    SavedSystemRoot() {
        wchar_t buffer[MAX_PATH];
        const DWORD length = GetEnvironmentVariableW(L"SYSTEMROOT", buffer, MAX_PATH);
        // A length of 0 means the variable is unset, and only a value that fit the buffer is kept.
        if (length > 0 && length < MAX_PATH) saved_ = std::wstring(buffer, length);
    }
    // Passing null deletes the variable, so a root that was unset before is unset again
    // afterwards.
    ~SavedSystemRoot() { SetEnvironmentVariableW(L"SYSTEMROOT", saved_ ? saved_->c_str() : nullptr); }

private:
    std::optional<std::wstring> saved_;
};

// The fixture exists only to keep SYSTEMROOT saved for the length of each test.
class SystemRoot : public ::testing::Test {
    SavedSystemRoot saved_;
};

TEST_F(SystemRoot, NamesWhereWindowsInstallerLives) {
    const auto& launcher = pelorant::platform_installer_launcher();
    ASSERT_TRUE(SetEnvironmentVariableW(L"SYSTEMROOT", L"D:\\Windows"));
    EXPECT_EQ(launcher.msiexec_program(), "D:\\Windows\\System32\\msiexec.exe");
    // A lone surrogate cannot be converted to narrow text, so the launcher falls back to the bare
    // program name, exactly as it does with no variable.
    ASSERT_TRUE(SetEnvironmentVariableW(L"SYSTEMROOT", L"D:\\Win\xD800"));
    EXPECT_EQ(launcher.msiexec_program(), "msiexec.exe") << "a value that is no text";
    ASSERT_TRUE(SetEnvironmentVariableW(L"SYSTEMROOT", nullptr));
    EXPECT_EQ(launcher.msiexec_program(), "msiexec.exe");
}

namespace fs = std::filesystem;

// The recorder program is built next to the running test executable, and its folder is found from
// this module's own path.
fs::path beside_this_program(const wchar_t* name) {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return fs::path(std::wstring(buffer, length)).parent_path() / name;
}

// What the program standing in for an installer recorded (tests/support/win32/record_command_line_main.cpp).
std::optional<std::string> recorded_command_line(const fs::path& program) {
    fs::path record = program;
    record += ".args";
    // 400 tries 50 ms apart wait for up to 20 seconds before reporting no record.
    for (int i = 0; i < 400; ++i) {
        if (fs::exists(record)) return *lib::fs::read_file(record);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

// The hand-off with Windows's own launcher: ShellExecuteW starts a program that records its command line.
class WindowsHandOff : public fake::HandOff {
protected:
    SavedSystemRoot saved_;
    // The recorder's bytes are read once per test and then written wherever a program is expected
    // to be.
    const std::string recorder = *lib::fs::read_file(beside_this_program(L"record_command_line.exe"));
};

TEST_F(WindowsHandOff, StartsWindowsInstallerWithThePackageAndTheRelaunchArguments) {
    // The blank in the folder name makes the program path need quoting.
    const fs::path system_root = app.fake_paths().root() / "Win dows";
    const fs::path msiexec = system_root / "System32" / "msiexec.exe";
    fs::create_directories(msiexec.parent_path());
    ASSERT_TRUE(lib::fs::write_file_atomic(msiexec, recorder));
    ASSERT_TRUE(SetEnvironmentVariableW(L"SYSTEMROOT", system_root.c_str()));

    ASSERT_TRUE(pelorant::hand_off_installer(app, fake::msi_bytes, update, pelorant::platform_installer_launcher()));
    const auto recorded = recorded_command_line(msiexec);
    ASSERT_TRUE(recorded);
    const fs::path package = folders().at(0) / "Pelorant-0.2.0-installer.msi";
    EXPECT_EQ(*lib::fs::read_file(package), fake::msi_bytes);
    // The record is split by Windows rules, and fs::equivalent compares the first argument to
    // msiexec whatever its spelling or quoting.
    const auto arguments = lib::windows::split_command_line(*recorded);
    ASSERT_FALSE(arguments.empty()) << *recorded;
    EXPECT_TRUE(fs::equivalent(lib::text::to_wide(arguments[0]), msiexec)) << *recorded;
    const std::string parameters =
        "/i " + package.string() +
        R"( /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="--server=http://127.0.0.1:9 --personal")";
    // Only the end is compared, because the program part of the line may be written in more than
    // one way; LAUNCHAPPARGS is quoted because its value has a blank.
    EXPECT_TRUE(recorded->ends_with(" " + parameters)) << *recorded;
    EXPECT_EQ(app.cleanups(), 1);
    EXPECT_EQ(app.exit_code(), 0);
}

TEST_F(WindowsHandOff, StartsAnNsisInstallerFromItsTemporaryFolder) {
    // The recorder is a real Windows program, so it is taken for an NSIS installer and started
    // directly from the temporary folder.
    ASSERT_TRUE(pelorant::hand_off_installer(app, recorder, update, pelorant::platform_installer_launcher()));
    const auto made = folders();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0].filename().string().starts_with("Pelorant-0.2.0-updater-"));
    const fs::path installer = made[0] / "Pelorant-0.2.0-installer.exe";
    const auto recorded = recorded_command_line(installer);
    ASSERT_TRUE(recorded);
    // After /ARGS the relaunch arguments follow unquoted.
    EXPECT_TRUE(recorded->ends_with(" /P /UPDATE /R /ARGS --server=http://127.0.0.1:9 --personal")) << *recorded;
    EXPECT_EQ(app.exit_code(), 0);
}

TEST_F(WindowsHandOff, AStartWindowsRefusesRemovesTheFolderAndKeepsTheClient) {
    // Two bytes are enough to be taken for an NSIS installer, and far too few for Windows to run.
    auto handed = pelorant::hand_off_installer(app, "MZ", update, pelorant::platform_installer_launcher());
    ASSERT_FALSE(handed);
    // ShellExecuteW refuses the two-byte file with ERROR_BAD_FORMAT, and the launcher's error is
    // that answer's text. The folder is gone, no cleanup ran and no exit code was set.
    EXPECT_EQ(handed.error(), pelorant::shell_execute_failure(ERROR_BAD_FORMAT));
    EXPECT_TRUE(folders().empty());
    EXPECT_FALSE(app.exit_code());
    EXPECT_EQ(app.cleanups(), 0);
}

TEST(WindowsInstallerLauncher, AFileWithoutAProgramForItFailsSo) {
    // No program is registered for this made-up extension; the file is removed before the
    // assertions, so it is gone even if they fail.
    const fs::path file = fs::temp_directory_path() / "pelorant-launch-test.pelorant-none";
    ASSERT_TRUE(lib::fs::write_file_atomic(file, "x"));
    const auto started = pelorant::platform_installer_launcher().start(file.string(), "");
    fs::remove(file);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), "no application is associated with the installer");
}

}  // namespace
