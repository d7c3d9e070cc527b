#pragma once

#include <string>

#include "lib/result.hpp"

namespace pelorant {

// A new key for the page-script API: 16 random bytes written as 20 characters of Z85.
lib::Result<std::string> make_invoke_key();

}  // namespace pelorant
