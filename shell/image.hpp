#pragma once

#include <cstdint>
#include <string>

namespace shell {

// Pixels in the order red, green, blue, alpha, rows from top to bottom.
struct RgbaImage {
    std::string pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const RgbaImage&) const = default;
};

}  // namespace shell
