#pragma once

#include <string>

#include "lib/result.hpp"

namespace pelorant {

// The platform's side of the installer hand-off: where Windows Installer lives and how a program is started.
class InstallerLauncher {
public:
    virtual ~InstallerLauncher() = default;
    // Windows Installer's program under the folder that SYSTEMROOT names.
    virtual std::string msiexec_program() const = 0;
    // Starts the program with one parameter text and does not wait for it; the failure is the system's text.
    virtual lib::Status start(const std::string& program, const std::string& parameters) const = 0;
    // Whether this account can install for the whole machine, as both packages do: an administrator, elevated or
    // able to consent. A standard account could only ask for an administrator's credentials, and the client would
    // have ended by then.
    virtual bool can_install_for_machine() const { return true; }
};

// Windows Installer's program: `system_root` (SYSTEMROOT's value, or null when it is unset or no valid text)
// joined with System32 and msiexec.exe by the platform's separator.
std::string msiexec_program(const char* system_root, char separator);

// The launcher of the platform this program was built for.
const InstallerLauncher& platform_installer_launcher();

}  // namespace pelorant
