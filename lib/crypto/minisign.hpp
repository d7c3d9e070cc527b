#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.hpp"

// Verification of minisign signatures (public-key and signature files of the minisign tool).
namespace lib::minisign {

struct PublicKey {
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 32> key{};
};

struct Signature {
    // "Ed" signs the bytes themselves; "ED" signs their BLAKE2b-512 digest.
    enum class Algorithm { Legacy, Prehashed };
    Algorithm algorithm = Algorithm::Prehashed;
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 64> signature{};
    std::string trusted_comment;
    std::array<unsigned char, 64> global_signature{};
};

// Configuration and update manifests carry whole key and signature files as base64 of their text. Fails
// with the base64 decoder's message, or with a text quoting what is not UTF-8.
Result<std::string> decode_file_text(std::string_view base64);

// Readers of the files' text (lines end in LF or CRLF).
Result<PublicKey> read_public_key(std::string_view file_text);
Result<Signature> read_signature(std::string_view file_text);

// Checks the key id, the signature over the data and the global signature over signature and trusted comment.
Status verify(const PublicKey& key, const Signature& signature, std::string_view data);

// The text after the first tab-separated field of the trusted comment that begins with "version:".
std::optional<std::string_view> signed_version(std::string_view trusted_comment);

// The signed version, when the trusted comment names one, must be the announced version; `required` refuses a
// signature that names none.
Status check_signed_version(std::string_view trusted_comment, std::string_view announced_version, bool required);

}  // namespace lib::minisign
