/*
 * Linux error text: the standard library's message for an errno value, then its code.
 */
#include <system_error>

#include "lib/os/os_error.hpp"

namespace lib::os {

std::string error_text(int code) {
    return std::system_category().message(code) + " (os error " + std::to_string(code) + ")";
}

}  // namespace lib::os
