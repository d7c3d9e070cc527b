#include "config/default_icon.hpp"

namespace pelorant {

// A Linux program file carries no icon resource; the window keeps the desktop's default icon.
std::optional<shell::RgbaImage> load_default_window_icon() { return std::nullopt; }

}  // namespace pelorant
