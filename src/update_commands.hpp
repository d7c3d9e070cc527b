#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "lib/result.hpp"
#include "shell/app.hpp"
#include "shell/page_call.hpp"
#include "src/commands.hpp"
#include "src/installer_launch.hpp"
#include "src/update_lookup.hpp"

namespace pelorant {

// Bounds of the installer download: a larger body, or no byte for this long, fails the install.
struct DownloadLimits {
    std::size_t max_bytes = 512u * 1024u * 1024u;
    std::chrono::milliseconds stall = std::chrono::seconds(60);
};

// install_update's failure on an account that cannot install for the whole machine.
inline constexpr std::string_view no_machine_install =
    "Esta cuenta no puede instalar la actualización: hace falta una cuenta de administrador del equipo.";

// True when the process was started with "--sin-actualizar" (exactly); read afresh at every call.
bool updates_switched_off(const shell::App& app);

// The installer bytes of the update, in memory.
lib::Result<std::string> download_installer(const AvailableUpdate& update, const DownloadLimits& limits = {});

// Checks the installer's minisign signature with the configured key and the version it was signed for.
lib::Status verify_installer(const AvailableUpdate& update, std::string_view bytes);

// install_update with a chosen platform launcher, which must outlive the command, for tests.
void install_update_with(shell::App& app, const InstallerLauncher& launcher, CommandAnswer answer);

}  // namespace pelorant
