/*
 * Makes the page-script API key from 16 random bytes written as Z85; a failure to get random bytes
 * passes its error through.
 */
#include "src/invoke_key.hpp"

#include <array>
#include <cstdint>

#include "lib/crypto/crypto.hpp"
#include "lib/text/z85.hpp"

namespace pelorant {

lib::Result<std::string> make_invoke_key() {
    std::array<std::uint8_t, 16> bytes;
    if (auto filled = lib::crypto::random_bytes(bytes); !filled) return lib::fail(std::move(filled).error());
    return lib::z85::encode(bytes);
}

}  // namespace pelorant
