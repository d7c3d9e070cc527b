#include "lib/crypto/minisign.hpp"
#include "tests/fuzz/fuzz_check.hpp"

// The input as each of the texts that come from outside: a public-key file, a signature file (whose signature
// is then checked against a fixed key and text), its base64 wrapping, and a trusted comment.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text(data, size);
    (void)lib::minisign::read_public_key(input);
    (void)lib::minisign::decode_file_text(input);
    (void)lib::minisign::signed_version(input);
    (void)lib::minisign::check_signed_version(input, "1.2.3", true);
    if (const auto signature = lib::minisign::read_signature(input)) {
        static const lib::minisign::PublicKey key{};
        fuzz::check(!lib::minisign::verify(key, *signature, "installer").ok(), "a zero key verifies nothing");
    }
    return 0;
}
