#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "shell/paths.hpp"

namespace shell::win32 {

enum class KnownFolder { RoamingAppData, LocalAppData };

// The per-user folders from the system's known folders, joined with the identifier, resolved at every call.
// Resolving neither creates nor checks a folder.
class KnownFolderPaths : public Paths {
public:
    // A known folder, or nothing when the system cannot name it.
    using Resolver = std::function<std::optional<std::filesystem::path>(KnownFolder)>;

    explicit KnownFolderPaths(std::string identifier, Resolver resolver = system_known_folder);

    lib::Result<std::filesystem::path> roaming_dir() const override;
    lib::Result<std::filesystem::path> local_dir() const override;
    // The folder that GetTempPathW names.
    lib::Result<std::filesystem::path> temp_dir() const override;

    // SHGetKnownFolderPath with no flags.
    static std::optional<std::filesystem::path> system_known_folder(KnownFolder folder);

private:
    lib::Result<std::filesystem::path> under(KnownFolder folder) const;

    std::string identifier_;
    Resolver resolver_;
};

}  // namespace shell::win32
