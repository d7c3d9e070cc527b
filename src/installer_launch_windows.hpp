#pragma once

#include <cstdint>
#include <string>

#include "src/installer_launch.hpp"

namespace pelorant {

// What the installer hand-off reports when ShellExecuteW answers 32 or below.
std::string shell_execute_failure(std::intptr_t answer);

}  // namespace pelorant
