#pragma once

#include <string>

namespace lib::os {

// As error_text, for a code whose message a system library holds (WinHTTP's codes, say) rather than the
// system: the library's message when it has one, else the system's.
std::string error_text_of(void* module, unsigned long code);

}  // namespace lib::os
