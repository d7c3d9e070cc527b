#include "src/invoke_key.hpp"

#include <sodium.h>

#include <array>
#include <cstdint>

#include "lib/z85.hpp"

namespace pelorant {

lib::Result<std::string> make_invoke_key() {
    if (sodium_init() < 0) return lib::fail("the random number generator could not be initialised");
    std::array<std::uint8_t, 16> bytes;
    randombytes_buf(bytes.data(), bytes.size());
    return lib::z85::encode(bytes);
}

}  // namespace pelorant
