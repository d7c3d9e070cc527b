#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"

namespace shell {

// What a second start hands to the running client.
struct SecondStart {
    std::vector<std::string> args;
    std::string cwd;
};

// The largest message a running client reads; a longer one is dropped.
inline constexpr std::size_t second_start_max_size = 1 << 20;

// The message that carries a second start to the running client, on every platform.
std::string encode_second_start(const SecondStart& start);
lib::Result<SecondStart> decode_second_start(std::string_view message);

}  // namespace shell
