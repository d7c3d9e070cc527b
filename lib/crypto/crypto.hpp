#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "lib/result.hpp"

// The cryptographic primitives of the client, on libsodium. The library is initialised once, before the first
// call that needs it.
namespace lib::crypto {

using Sha256Digest = std::array<unsigned char, 32>;
using Blake2b512Digest = std::array<unsigned char, 64>;
using Ed25519Signature = std::array<unsigned char, 64>;
using Ed25519PublicKey = std::array<unsigned char, 32>;

// Fills `out` from the system's secure random source; fails when the library cannot start.
Status random_bytes(std::span<std::uint8_t> out);

// The SHA-256 digest (FIPS 180-4) of the parts' bytes, one after another with nothing between them.
Sha256Digest sha256(std::initializer_list<std::string_view> parts);

// BLAKE2b with a 64-byte digest and no key.
Blake2b512Digest blake2b_512(std::string_view bytes);

// True when the Ed25519 signature over `message` verifies with the key.
bool verify_ed25519(const Ed25519Signature& signature, std::string_view message, const Ed25519PublicKey& key);

// Same length and the same bytes, compared in a time that does not depend on where they differ.
bool equal_constant_time(std::string_view a, std::string_view b);

// The bytes as a view of characters, for the parts of a digest.
template <std::size_t N>
std::string_view as_text(const std::array<unsigned char, N>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), N};
}

// Strict base64, standard alphabet with padding, as libsodium reads it. The failure is the offset where the
// text stops being base64.
Result<std::string, std::size_t> decode_base64(std::string_view text);

}  // namespace lib::crypto
