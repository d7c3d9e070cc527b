#pragma once

#include <filesystem>

#include "lib/result.hpp"

namespace shell {

// Folders derived from the application identifier. A folder the system cannot name fails with
// "unknown path".
class Paths {
public:
    virtual ~Paths() = default;
    // The per-user roaming folder named after the identifier (the per-user server file lives there).
    virtual lib::Result<std::filesystem::path> roaming_dir() const = 0;
    // The per-user local folder named after the identifier (the web view's data).
    virtual lib::Result<std::filesystem::path> local_dir() const = 0;
    // The user's temporary folder.
    virtual lib::Result<std::filesystem::path> temp_dir() const = 0;
};

}  // namespace shell
