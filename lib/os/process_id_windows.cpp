#include <windows.h>

#include "lib/os/process_id.hpp"

namespace lib::os {

// The current process id as GetCurrentProcessId reports it.
std::uint32_t process_id() { return static_cast<std::uint32_t>(GetCurrentProcessId()); }

}  // namespace lib::os
