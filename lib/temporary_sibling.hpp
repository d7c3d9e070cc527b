#pragma once

#include <filesystem>

namespace lib::fs {

// A file name in the folder of `path` that no other writer, in this process or another, picks at the same
// moment; the atomic write puts its new content there first.
std::filesystem::path temporary_sibling(const std::filesystem::path& path);

}  // namespace lib::fs
