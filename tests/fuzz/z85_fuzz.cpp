/*
 * Encodes the fuzz bytes with the Z85 encoder, then checks which lengths it accepts, the output
 * length, the alphabet used, and that a local decoder gives back the input.
 */
#include <string>
#include <vector>

#include "lib/text/z85.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

constexpr std::string_view alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

// Z85 decoding, to read the encoder's output back.
std::vector<std::uint8_t> decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 5 <= text.size(); i += 5) {
        std::uint64_t value = 0;
        // Each character's index in the alphabet is a base-85 digit, most significant first; e.g.
        // digits 0,0,0,1,2 give 85 + 2 = 87.
        for (std::size_t k = 0; k < 5; ++k) value = value * 85 + alphabet.find(text[i + k]);
        // The value is split big-endian into four bytes, high byte first.
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto encoded = lib::z85::encode({data, size});
    fuzz::check(encoded.ok() == (size % 4 == 0), "exactly the lengths that are multiples of four encode");
    if (!encoded) return 0;
    // E.g. 8 bytes give 8 / 4 * 5 = 10 characters.
    fuzz::check(encoded->size() == size / 4 * 5, "five characters for every four bytes");
    for (const char c : *encoded) fuzz::check(alphabet.find(c) != std::string_view::npos, "only Z85 characters");
    fuzz::check(decode(*encoded) == std::vector<std::uint8_t>(data, data + size), "decoding gives the bytes back");
    return 0;
}
