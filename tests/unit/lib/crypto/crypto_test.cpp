/*
 * Checks the digest, signature, comparison, base64 and random helpers of lib::crypto against fixed
 * expected values. Binary results are turned into lowercase hex so they can be compared as text.
 * The table-driven tests attach a reason to each case for the failure message.
 */
#include "lib/crypto/crypto.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

// Each byte becomes two characters, high nibble first, so 0xAB becomes "ab".
std::string hex(std::string_view bytes) {
    std::string out;
    for (const unsigned char byte : bytes) {
        out += "0123456789abcdef"[byte >> 4];
        out += "0123456789abcdef"[byte & 0xF];
    }
    return out;
}

// Reads N bytes from the first 2*N characters of text, two hex digits per byte; a pair that is not
// hex makes std::stoi throw.
template <std::size_t N>
std::array<unsigned char, N> from_hex(std::string_view text) {
    std::array<unsigned char, N> bytes{};
    for (std::size_t i = 0; i < N; ++i)
        bytes[i] = static_cast<unsigned char>(std::stoi(std::string(text.substr(2 * i, 2)), nullptr, 16));
    return bytes;
}

TEST(Sha256, HashesThePartsAsOneText) {
    const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_EQ(hex(lib::crypto::as_text(lib::crypto::sha256({"abc"}))), abc) << "the FIPS 180-4 example";
    EXPECT_EQ(hex(lib::crypto::as_text(lib::crypto::sha256({"a", "", "bc"}))), abc) << "parts joined, no separator";
    // An empty list of parts hashes as zero bytes of input.
    EXPECT_EQ(hex(lib::crypto::as_text(lib::crypto::sha256({}))),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")
        << "nothing";
}

TEST(Blake2b512, GivesTheReferenceDigest) {
    EXPECT_EQ(hex(lib::crypto::as_text(lib::crypto::blake2b_512("abc"))),
              "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
              "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923");
}

TEST(VerifyEd25519, AcceptsOnlyTheSignedMessageUnderItsKey) {
    // The first test vector of RFC 8032: an empty message.
    const auto key = from_hex<32>("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    const auto signature = from_hex<64>(
        "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe"
        "24655141438e7a100b");
    EXPECT_TRUE(lib::crypto::verify_ed25519(signature, "", key));
    EXPECT_FALSE(lib::crypto::verify_ed25519(signature, "x", key)) << "another message";
    // Flipping the low bit of the first byte checks that any change to the signature is rejected,
    // not just a wrong message.
    auto changed = signature;
    changed[0] ^= 1;
    EXPECT_FALSE(lib::crypto::verify_ed25519(changed, "", key)) << "one bit of the signature changed";
}

TEST(EqualConstantTime, NeedsTheSameLengthAndBytes) {
    struct Case {
        std::string a, b;
        bool equal;
        const char* reason;
    } const cases[] = {
        {"clave", "clave", true, "the same text"},
        {"", "", true, "two empty texts"},
        {"clave", "Clave", false, "one byte differs"},
        {"clave", "clave ", false, "a longer text"},
        {std::string("a\0b", 3), std::string("a\0c", 3), false, "bytes after a NUL count"},
    };
    // The last case builds strings of length 3 with an embedded NUL, so the comparison must use
    // the full size rather than stop at the first zero byte.
    for (const auto& c : cases) EXPECT_EQ(lib::crypto::equal_constant_time(c.a, c.b), c.equal) << c.reason;
}

TEST(DecodeBase64, IsStrictAndNamesWhereItStops) {
    struct Case {
        std::string text;
        std::optional<std::string> bytes;
        std::size_t offset;
        const char* reason;
    } const cases[] = {
        {"UGVsb3JhbnQ=", "Pelorant", 0, "padded"},
        {"", "", 0, "nothing"},
        {"UGVsb3JhbnQ", std::nullopt, 11, "padding missing"},
        {"UGVs b3Jh", std::nullopt, 4, "a blank"},
        {"UGVsb3JhbnQ=x", std::nullopt, 12, "text after the padding"},
        {"UGVsb3JhbnR=", std::nullopt, 11, "bits left over in the last group"},
    };
    // On failure, decode_base64 gives the offset where decoding stops: 11 is the end of the
    // unpadded text, 4 is the blank, 12 is the x after the padding, and 11 is the padding
    // character whose group leaves stray bits.
    for (const auto& c : cases) {
        auto decoded = lib::crypto::decode_base64(c.text);
        ASSERT_EQ(decoded.ok(), c.bytes.has_value()) << c.reason;
        if (decoded) {
            EXPECT_EQ(*decoded, *c.bytes) << c.reason;
        } else {
            EXPECT_EQ(decoded.error(), c.offset) << c.reason;
        }
    }
}

// Two 32-byte draws must differ from each other and from all zeros; a buffer left untouched would
// fail both checks.
TEST(RandomBytes, FillsTheBuffer) {
    std::array<std::uint8_t, 32> first{};
    std::array<std::uint8_t, 32> second{};
    ASSERT_TRUE(lib::crypto::random_bytes(first));
    ASSERT_TRUE(lib::crypto::random_bytes(second));
    EXPECT_NE(first, second);
    EXPECT_NE(first, (std::array<std::uint8_t, 32>{}));
}

}  // namespace
