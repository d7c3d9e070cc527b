/*
 * Reads the variable with std::getenv and returns a copy only when it is set and valid UTF-8.
 */
#include <cstdlib>

#include "lib/os/environment.hpp"
#include "lib/text/utf8.hpp"

namespace lib::os {

std::optional<std::string> environment_variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || !lib::text::is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

}  // namespace lib::os
