#pragma once

#include <optional>
#include <string>

namespace lib::os {

// The environment variable's value as UTF-8 text; nothing when it is unset or its value is no valid text.
// Each platform has its own definition.
std::optional<std::string> environment_variable(const char* name);

}  // namespace lib::os
