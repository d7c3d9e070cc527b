/*
 * Error text for an errno value: the system message, then the code.
 */
#include "lib/os_error.hpp"

#include <system_error>

namespace lib::os {

std::string error_text(int code) {
    return std::system_category().message(code) + " (os error " + std::to_string(code) + ")";
}

}  // namespace lib::os
