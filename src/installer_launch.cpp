/*
 * Builds the path to Windows Installer from SYSTEMROOT, falling back to the bare program name when
 * SYSTEMROOT is unset or not UTF-8.
 */
#include "src/installer_launch.hpp"

#include "lib/text/utf8.hpp"

namespace pelorant {

std::string msiexec_program(const char* system_root, char separator) {
    if (!system_root || !lib::text::is_valid_utf8(system_root)) return "msiexec.exe";
    return std::string(system_root) + separator + "System32" + separator + "msiexec.exe";
}

}  // namespace pelorant
