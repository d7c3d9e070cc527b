#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "config/default_icon.hpp"
#include "lib/result.hpp"

namespace pelorant {

// The program's icon group, whose identifier the resource script gives it.
inline constexpr int icon_resource_id = 32512;

// Answers GetSystemMetrics' questions: the system itself in the program, fixed answers in tests.
using SystemMetric = std::function<int(int index)>;

// A side of the default window icon from a large-icon metric: a value of 0 or below becomes 32.
std::uint32_t icon_side(int metric);

// Loads icon resource 32512 of `module` at the large-icon size that `metric` gives.
lib::Result<shell::RgbaImage> load_icon_resource(HMODULE module, const SystemMetric& metric);

// The pixels of an icon of width × height: its colour and mask bitmaps read as 32-bit rows from the top, alpha
// taken from the mask when the colour bitmap has none, in the order red, green, blue, alpha.
lib::Result<shell::RgbaImage> icon_pixels(HICON icon, std::uint32_t width, std::uint32_t height);

}  // namespace pelorant
