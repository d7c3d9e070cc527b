#pragma once

#include <filesystem>
#include <string_view>

#include "lib/result.hpp"

// The system calls behind lib/os/file.hpp; each platform has its own definitions. Failure texts are OS error texts.
namespace lib::fs::platform {

// Creates a file that must not exist yet, writes the bytes and makes them durable. `created` tells whether there
// is a file to remove after a failure.
lib::Status write_new_file(const std::filesystem::path& path, std::string_view bytes, bool& created);

// Renames `from` over `to`, replacing it in one step.
lib::Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

void remove_file(const std::filesystem::path& path);

}  // namespace lib::fs::platform
