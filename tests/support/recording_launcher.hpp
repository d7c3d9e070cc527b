#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "src/installer.hpp"
#include "src/installer_launch.hpp"

// Records what the hand-off asks to start, and answers as told.
class RecordingLauncher : public pelorant::InstallerLauncher {
public:
    std::string msiexec_program() const override { return "C:\\Windows\\System32\\msiexec.exe"; }
    lib::Status start(const std::string& program, const std::string& parameters) const override {
        started.push_back({program, parameters});
        if (on_start) on_start();
        if (failure) return lib::fail(*failure);
        return {};
    }
    bool can_install_for_machine() const override { return machine_install; }
    mutable std::vector<pelorant::InstallerCommand> started;
    // False: a standard account's.
    bool machine_install = true;
    std::optional<std::string> failure;
    // Looks at the client at the moment of the start.
    std::function<void()> on_start;
};
