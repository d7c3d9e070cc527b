/*
 * Thin wrappers over libsodium for random bytes, SHA-256, BLAKE2b-512, Ed25519 verification,
 * constant-time comparison and base64 decoding. `ready` runs the library's set-up once and caches
 * the result, and callers that need the library check it first.
 */
#include "lib/crypto/crypto.hpp"

#include <sodium.h>

namespace lib::crypto {

namespace {

bool ready() {
    // A function-local static is initialised once, even with concurrent callers. A failed set-up
    // stays failed for the rest of the process.
    static const bool initialised = sodium_init() >= 0;
    return initialised;
}

const unsigned char* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

Status random_bytes(std::span<std::uint8_t> out) {
    if (!ready()) return fail("the random number generator could not be initialised");
    randombytes_buf(out.data(), out.size());
    return {};
}

Sha256Digest sha256(std::initializer_list<std::string_view> parts) {
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    // Parts are fed into one running hash, so sha256({"ab", "c"}) equals sha256({"abc"}).
    for (const auto part : parts) crypto_hash_sha256_update(&state, bytes_of(part), part.size());
    Sha256Digest digest{};
    crypto_hash_sha256_final(&state, digest.data());
    return digest;
}

Blake2b512Digest blake2b_512(std::string_view bytes) {
    static_assert(crypto_generichash_BYTES_MAX == std::tuple_size_v<Blake2b512Digest>);
    // The set-up picks the fastest implementation for this processor; every one gives the same digest.
    (void)ready();
    Blake2b512Digest digest{};
    crypto_generichash(digest.data(), digest.size(), bytes_of(bytes), bytes.size(), nullptr, 0);
    return digest;
}

bool verify_ed25519(const Ed25519Signature& signature, std::string_view message, const Ed25519PublicKey& key) {
    if (!ready()) return false;
    return crypto_sign_verify_detached(signature.data(), bytes_of(message), message.size(), key.data()) == 0;
}

bool equal_constant_time(std::string_view a, std::string_view b) {
    // The length check short-circuits, so only the comparison of equal-length inputs is
    // constant-time.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

Result<std::string, std::size_t> decode_base64(std::string_view text) {
    // Every four characters decode to at most three bytes. The three spare bytes cover a length
    // that is not a multiple of four.
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return fail(end ? static_cast<std::size_t>(end - text.data()) : std::size_t{0});
    }
    bytes.resize(length);
    return bytes;
}

}  // namespace lib::crypto
