#pragma once

#include <string>
#include <string_view>

// The bytes as the build stores a file for this platform: brotli on Linux, zlib on Windows.
std::string stored_stream(std::string_view content);
