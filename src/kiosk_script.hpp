#pragma once

#include <string_view>

namespace pelorant {

// The page script installed in every document of the main window's main frame (src/kiosk_script.js,
// embedded at build time).
std::string_view kiosk_script();

}  // namespace pelorant
