#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "config/update_settings.hpp"
#include "lib/result.hpp"
#include "shell/app.hpp"
#include "src/installer_launch.hpp"
#include "src/update_lookup.hpp"

namespace pelorant {

enum class InstallerKind { Zip, Nsis, Msi };

// The kind of a downloaded installer, told from its first bytes alone.
lib::Result<InstallerKind> installer_kind(std::string_view bytes);

// One launch argument as Windows Installer reads it inside "LAUNCHAPPARGS=".
std::string escape_launch_argument(std::string_view argument);

struct InstallerCommand {
    std::string program;
    std::string parameters;
};

// The program and parameter text that start an MSI package or an NSIS installer. `launch_args` are the
// client's own arguments without the program path.
InstallerCommand installer_command(InstallerKind kind, const std::string& installer_file, const std::string& msiexec,
                                   UpdaterConfig::InstallerUi mode, const std::vector<std::string>& installer_args,
                                   const std::vector<std::string>& launch_args, bool relaunch);

// Writes the installer into a new temporary folder, starts it, then runs the shell's clean-up before exit and
// asks the shell to end the process with 0. A failure removes the folder and gives its text; the shell has then
// let go of nothing.
lib::Status hand_off_installer(shell::App& app, std::string_view bytes, const AvailableUpdate& update,
                               const InstallerLauncher& launcher);

}  // namespace pelorant
