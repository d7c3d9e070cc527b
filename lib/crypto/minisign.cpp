/*
 * Reads minisign public-key and signature files and checks data against them. A key file has two
 * lines: an untrusted comment, then base64 of a 2-byte algorithm tag, an 8-byte key id and a
 * 32-byte Ed25519 key. A signature file adds a trusted-comment line and a line holding a 64-byte
 * global signature. `verify` first matches the key ids, then checks the signature over the data
 * (or over its BLAKE2b-512 digest), then checks the global signature over the signature followed
 * by the trusted comment. `check_signed_version` compares the version named in the trusted comment
 * with the one the endpoint announced.
 */
#include "lib/crypto/minisign.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "lib/crypto/crypto.hpp"
#include "lib/semver/semver.hpp"
#include "lib/text/utf8.hpp"

namespace lib::minisign {

namespace {

constexpr std::string_view invalid_encoding = "Invalid encoding in minisign data";
constexpr std::string_view unsupported_algorithm = "This signature algorithm is not supported by this implementation";
constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";

// Strict base64 (standard alphabet, padded); the failure names where the text stops being base64.
Result<std::string> decode_base64(std::string_view text) {
    auto bytes = lib::crypto::decode_base64(text);
    if (!bytes) return fail("Invalid base64 text at offset " + std::to_string(bytes.error()));
    return std::move(*bytes);
}

// Splits on '\n' and drops one '\r' before it. Blank lines in the middle are kept, so they make
// the line counts below fail.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    // Blank lines after the last record line (a final line end, an editor's extra line) carry nothing.
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// Decodes one base64 record line that must hold exactly `size` bytes.
Result<std::string> decode_record(std::string_view line, std::size_t size) {
    // Both a base64 failure and a wrong size become the same generic error, so the offset from
    // decode_base64 is dropped here.
    auto bytes = decode_base64(line);
    if (!bytes || bytes->size() != size) return fail(std::string(invalid_encoding));
    return std::move(*bytes);
}

// Copies exactly N bytes. Callers pass substrings whose size decode_record has already fixed.
template <std::size_t N>
void copy_into(std::array<unsigned char, N>& target, std::string_view bytes) {
    std::memcpy(target.data(), bytes.data(), N);
}

}  // namespace

// The whole file text arrives base64-encoded. Bytes that are not valid UTF-8 fail, and the error
// quotes them after to_valid_utf8 has repaired them for display.
Result<std::string> decode_file_text(std::string_view base64) {
    auto bytes = decode_base64(base64);
    if (!bytes) return bytes;
    if (!lib::text::is_valid_utf8(*bytes)) {
        return fail("The signature cannot be decoded as UTF-8 text: \"" + lib::text::to_valid_utf8(*bytes) + "\"");
    }
    return std::move(*bytes);
}

Result<PublicKey> read_public_key(std::string_view file_text) {
    const auto lines = split_lines(file_text);
    if (lines.size() != 2 || !lines[0].starts_with(untrusted_prefix)) return fail(std::string(invalid_encoding));
    // 42 bytes: the algorithm tag, the key id and the key.
    auto record = decode_record(lines[1], 2 + 8 + 32);
    if (!record) return fail(std::move(record).error());
    const std::string_view bytes = *record;
    // Only the "Ed" tag is accepted for keys.
    if (bytes.substr(0, 2) != "Ed") return fail(std::string(unsupported_algorithm));
    PublicKey key;
    copy_into(key.key_id, bytes.substr(2, 8));
    copy_into(key.key, bytes.substr(10, 32));
    return key;
}

Result<Signature> read_signature(std::string_view file_text) {
    const auto lines = split_lines(file_text);
    if (lines.size() != 4 || !lines[0].starts_with(untrusted_prefix) || !lines[2].starts_with(trusted_prefix)) {
        return fail(std::string(invalid_encoding));
    }
    auto record = decode_record(lines[1], 2 + 8 + 64);
    if (!record) return fail(std::move(record).error());
    auto global = decode_record(lines[3], 64);
    if (!global) return fail(std::move(global).error());
    const std::string_view bytes = *record;
    Signature signature;
    // "Ed" signs the data itself, and "ED" signs its BLAKE2b-512 digest. Any other tag fails.
    if (bytes.substr(0, 2) == "Ed") {
        signature.algorithm = Signature::Algorithm::Legacy;
    } else if (bytes.substr(0, 2) == "ED") {
        signature.algorithm = Signature::Algorithm::Prehashed;
    } else {
        return fail(std::string(unsupported_algorithm));
    }
    copy_into(signature.key_id, bytes.substr(2, 8));
    copy_into(signature.signature, bytes.substr(10, 64));
    // The text after the prefix is kept exactly as written, because the global signature covers
    // these exact bytes.
    signature.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
    copy_into(signature.global_signature, *global);
    return signature;
}

Status verify(const PublicKey& key, const Signature& signature, std::string_view data) {
    // A key id mismatch fails before any signature is checked.
    if (key.key_id != signature.key_id) {
        return fail("The signature was created with a different key than the one provided");
    }
    lib::crypto::Blake2b512Digest digest;
    std::string_view message = data;
    // `digest` must outlive `message`, which views its bytes.
    if (signature.algorithm == Signature::Algorithm::Prehashed) {
        digest = lib::crypto::blake2b_512(data);
        message = lib::crypto::as_text(digest);
    }
    if (!lib::crypto::verify_ed25519(signature.signature, message, key.key)) {
        return fail("The signature verification failed");
    }
    // The global message is the 64 signature bytes followed directly by the trusted comment.
    const std::string global = std::string(lib::crypto::as_text(signature.signature)) + signature.trusted_comment;
    if (!lib::crypto::verify_ed25519(signature.global_signature, global, key.key)) {
        return fail("The signature verification failed");
    }
    return {};
}

// Fields are tab-separated, and the first field starting with "version:" wins. For
// "timestamp:1\tversion:1.2.0" the result is "1.2.0". The returned view points into the caller's
// text.
std::optional<std::string_view> signed_version(std::string_view trusted_comment) {
    constexpr std::string_view prefix = "version:";
    for (;;) {
        const auto end = trusted_comment.find('\t');
        const std::string_view field = trusted_comment.substr(0, end);
        if (field.starts_with(prefix)) return field.substr(prefix.size());
        if (end == std::string_view::npos) return std::nullopt;
        trusted_comment.remove_prefix(end + 1);
    }
}

// A trusted comment with no version passes unless `required` is set.
Status check_signed_version(std::string_view trusted_comment, std::string_view announced_version, bool required) {
    const auto signed_for = signed_version(trusted_comment);
    if (!signed_for) {
        if (required) return fail("The signature does not name the version it was signed for");
        return {};
    }
    // Strips every leading 'v': "v1.2.0" becomes "1.2.0". A text made only of 'v's becomes empty,
    // because min clamps npos to the size.
    const auto without_v = [](std::string_view text) {
        return text.substr(std::min(text.find_first_not_of('v'), text.size()));
    };
    const auto ours = lib::semver::parse(without_v(announced_version));
    const auto theirs = lib::semver::parse(without_v(*signed_for));
    // If both versions parse, semver comparison decides, so "v1.2.0" matches "1.2.0". If either
    // fails to parse, the unstripped texts must be identical.
    const bool same = ours && theirs ? lib::semver::compare(*ours, *theirs) == 0 : *signed_for == announced_version;
    if (same) return {};
    return fail("The update was signed for version " + std::string(*signed_for) +
                " but the update endpoint announced version " + std::string(announced_version) +
                ". The endpoint response may have been tampered with to force installing a different release.");
}

}  // namespace lib::minisign
