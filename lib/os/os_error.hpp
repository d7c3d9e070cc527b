#pragma once

#include <string>

namespace lib::os {

// The system's message for an error code, then " (os error N)".
std::string error_text(int code);

}  // namespace lib::os
