#pragma once

#include <optional>

#include "shell/image.hpp"

namespace pelorant {

// The icon a window gets when it has none of its own, from the program's own icon where the platform
// carries one; nothing when it cannot be loaded. Each platform has its own file.
std::optional<shell::RgbaImage> load_default_window_icon();

}  // namespace pelorant
