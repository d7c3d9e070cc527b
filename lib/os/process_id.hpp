#pragma once

#include <cstdint>

namespace lib::os {

std::uint32_t process_id();

}  // namespace lib::os
