/*
 * Resolves the per-user config and data folders, each ending in the identifier, and the temporary
 * folder. Every call asks the environment function given at construction, which defaults to the
 * process environment.
 */
#include "shell/linux/paths.hpp"

#include <cstdlib>

namespace shell {

LinuxPaths::LinuxPaths(std::string identifier, Environment environment)
    : identifier_(std::move(identifier)), environment_(std::move(environment)) {}

std::optional<std::string> LinuxPaths::process_environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

// Example: XDG_DATA_HOME absent, HOME=/home/u and identifier "app" give /home/u/.local/share/app.
// With neither variable present this fails.
lib::Result<std::filesystem::path> LinuxPaths::base_dir(const char* variable, const char* under_home) const {
    if (auto value = environment_(variable)) return std::filesystem::path(*value) / identifier_;
    if (auto home = environment_("HOME")) return std::filesystem::path(*home) / under_home / identifier_;
    return lib::fail("unknown path");
}

lib::Result<std::filesystem::path> LinuxPaths::roaming_dir() const { return base_dir("XDG_CONFIG_HOME", ".config"); }

lib::Result<std::filesystem::path> LinuxPaths::local_dir() const { return base_dir("XDG_DATA_HOME", ".local/share"); }

// TMPDIR is used as is, without the identifier, and /tmp is the fallback, so this never fails.
lib::Result<std::filesystem::path> LinuxPaths::temp_dir() const {
    if (auto value = environment_("TMPDIR")) return std::filesystem::path(*value);
    return std::filesystem::path("/tmp");
}

}  // namespace shell
