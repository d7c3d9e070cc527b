#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "lib/result.hpp"

namespace lib::z85 {

// Z85 (ZeroMQ RFC 32): five printable characters for every four bytes. The length must be a multiple of four.
lib::Result<std::string> encode(std::span<const std::uint8_t> bytes);

}  // namespace lib::z85
