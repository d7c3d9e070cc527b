#include "src/installer_launch_windows.hpp"

#include <windows.h>
// This builds on windows.h.
#include <gtest/gtest.h>
#include <shellapi.h>

#include <filesystem>
#include <optional>

#include "lib/os_error.hpp"

namespace {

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
    const auto started = pelorant::platform_installer_launcher().start(missing.string(), "/P /UPDATE /R /ARGS");
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), lib::os::error_text(ERROR_FILE_NOT_FOUND));
}

class SystemRoot : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t buffer[MAX_PATH];
        const DWORD length = GetEnvironmentVariableW(L"SYSTEMROOT", buffer, MAX_PATH);
        if (length > 0 && length < MAX_PATH) saved_ = std::wstring(buffer, length);
    }
    void TearDown() override { SetEnvironmentVariableW(L"SYSTEMROOT", saved_ ? saved_->c_str() : nullptr); }

    std::optional<std::wstring> saved_;
};

TEST_F(SystemRoot, NamesWhereWindowsInstallerLives) {
    const auto& launcher = pelorant::platform_installer_launcher();
    ASSERT_TRUE(SetEnvironmentVariableW(L"SYSTEMROOT", L"D:\\Windows"));
    EXPECT_EQ(launcher.msiexec_program(), "D:\\Windows\\System32\\msiexec.exe");
    ASSERT_TRUE(SetEnvironmentVariableW(L"SYSTEMROOT", L"D:\\Win\xD800"));
    EXPECT_EQ(launcher.msiexec_program(), "msiexec.exe") << "a value that is no text";
    ASSERT_TRUE(SetEnvironmentVariableW(L"SYSTEMROOT", nullptr));
    EXPECT_EQ(launcher.msiexec_program(), "msiexec.exe");
}

}  // namespace
