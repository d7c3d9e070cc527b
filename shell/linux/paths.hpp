#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "shell/paths.hpp"

namespace shell {

// The per-user folders of the XDG base-directory layout, read from the environment at every call.
class LinuxPaths : public Paths {
public:
    using Environment = std::function<std::optional<std::string>(const char* name)>;

    explicit LinuxPaths(std::string identifier, Environment environment = process_environment);

    lib::Result<std::filesystem::path> roaming_dir() const override;
    lib::Result<std::filesystem::path> local_dir() const override;
    lib::Result<std::filesystem::path> temp_dir() const override;

    // A variable that is unset or empty counts as absent.
    static std::optional<std::string> process_environment(const char* name);

private:
    lib::Result<std::filesystem::path> base_dir(const char* variable, const char* under_home) const;

    std::string identifier_;
    Environment environment_;
};

}  // namespace shell
