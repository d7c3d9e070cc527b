// The hand-off on Linux, where the installer is spawned directly in place of ShellExecuteW.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "lib/os/file.hpp"
#include "tests/support/hand_off.hpp"
#include "tests/support/scoped_env.hpp"

namespace {

namespace fs = std::filesystem;
using fake::msi_bytes;
using HandOff = fake::HandOff;

// A script standing in for Windows Installer that writes its arguments, one a line, next to itself.
fs::path install_fake_msiexec(const fs::path& system_root) {
    // The path mirrors where the launcher looks, System32 under SYSTEMROOT.
    const fs::path program = system_root / "System32" / "msiexec.exe";
    fs::create_directories(program.parent_path());
    // The script writes to a .part file and then renames it, so the waiter sees the .args file
    // only once it is complete.
    std::ofstream(program) << "#!/bin/sh\n"
                              "printf '%s\\n' \"$@\" > \"$0.part\"\n"
                              "mv \"$0.part\" \"$0.args\"\n";
    // Giving the owner every permission makes the script executable, so it can be spawned
    // directly.
    fs::permissions(program, fs::perms::owner_all);
    return program;
}

std::optional<std::string> wait_for_file(const fs::path& file) {
    // 200 tries 50 ms apart wait for up to 10 seconds.
    for (int i = 0; i < 200; ++i) {
        if (fs::exists(file)) return *lib::fs::read_file(file);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

TEST_F(HandOff, SpawnsWindowsInstallerOnLinuxWithTheSplitParameters) {
    const fs::path system_root = app.fake_paths().root() / "Win dows";
    const fs::path program = install_fake_msiexec(system_root);
    fake::ScopedEnv env("SYSTEMROOT", system_root.string());
    // The first launch argument, the program's own path, is left out of the relaunch arguments,
    // and the rest are joined with a blank.
    update.launch_args = {"/usr/bin/pelorant", "--server=http://127.0.0.1:9", "--personal"};

    ASSERT_TRUE(pelorant::hand_off_installer(app, msi_bytes, update, pelorant::platform_installer_launcher()));
    const auto recorded = wait_for_file(program.string() + ".args");
    ASSERT_TRUE(recorded);
    const fs::path file = folders().at(0) / "Pelorant-0.2.0-installer.msi";
    // Each parameter arrives as one argument, printed on its own line. Spawning splits them
    // without a shell, so the LAUNCHAPPARGS value has no quotes.
    EXPECT_EQ(*recorded, "/i\n" + file.string() +
                             "\n/passive\n/promptrestart\nAUTOLAUNCHAPP=True\n"
                             "LAUNCHAPPARGS=--server=http://127.0.0.1:9 --personal\n");
    EXPECT_EQ(app.exit_code(), 0);
}

TEST_F(HandOff, GivesTheSystemsTextWhenTheProgramCannotStart) {
    // A root with no msiexec makes the spawn fail with the system's message, in the form "text (os
    // error N)". The folder is removed and the client keeps its window without cleanup or exit.
    fake::ScopedEnv env("SYSTEMROOT", (app.fake_paths().root() / "nowhere").string());
    auto handed = pelorant::hand_off_installer(app, msi_bytes, update, pelorant::platform_installer_launcher());
    ASSERT_FALSE(handed);
    EXPECT_EQ(handed.error(), "No such file or directory (os error 2)");
    EXPECT_TRUE(folders().empty());
    EXPECT_FALSE(app.exit_code());
    EXPECT_EQ(app.cleanups(), 0);
    EXPECT_NE(app.window("main"), nullptr);
}

TEST(PlatformLauncher, FindsMsiexecAloneWithoutSystemRoot) {
    // nullopt unsets the variable, so only the bare program name is left.
    fake::ScopedEnv env("SYSTEMROOT", std::nullopt);
    EXPECT_EQ(pelorant::platform_installer_launcher().msiexec_program(), "msiexec.exe");
}

}  // namespace
