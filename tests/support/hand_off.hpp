#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "src/installer.hpp"
#include "tests/support/fake_shell.hpp"
#include "tests/support/recording_launcher.hpp"

namespace fake {

// The first bytes of a Windows Installer package, enough for the hand-off to take it for one.
inline const std::string msi_bytes = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + " package";

// A client about to hand an update of Pelorant 0.2.0 over, its temporary folder inside the fake's folders.
class HandOff : public testing::Test {
protected:
    HandOff() {
        std::filesystem::create_directories(temp);
        update.app_name = "Pelorant";
        update.version = "0.2.0";
        update.launch_args = {"/usr/bin/pelorant", "--server=http://127.0.0.1:9", "--personal"};
    }

    // The folders the hand-off made and left.
    std::vector<std::filesystem::path> folders() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(temp)) found.push_back(entry.path());
        return found;
    }

    App app;
    std::shared_ptr<Window> window = app.add_window();
    const std::filesystem::path temp = app.fake_paths().root() / "tmp";
    pelorant::AvailableUpdate update;
    RecordingLauncher launcher;
};

}  // namespace fake
