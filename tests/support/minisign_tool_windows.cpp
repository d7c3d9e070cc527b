#include <stdexcept>

#include "lib/crypto/crypto.hpp"
#include "tests/support/minisign_tool.hpp"

// Windows cannot run the minisign program: it made every signature the tests ask for at build time
// (tests/support/make_signatures.py), in a file named after what was signed, and another key pair.
namespace minisign_tool {

namespace {

const std::filesystem::path signatures = PELORANT_SIGNATURES_DIR;

}  // namespace

KeyPair generate(const std::filesystem::path& folder) {
    KeyPair key{folder / "key.pub", folder / "key.sec"};
    const auto options = std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy_file(signatures / "other" / "key.pub", key.public_key, options);
    std::filesystem::copy_file(signatures / "other" / "key.sec", key.secret_key, options);
    return key;
}

std::string sign(const KeyPair& key, std::string_view data, std::string_view trusted_comment, bool legacy) {
    using namespace std::string_view_literals;
    const auto digest = lib::crypto::sha256(
        {read(key.public_key), "\0"sv, trusted_comment, "\0"sv, legacy ? "legacy"sv : "prehashed"sv, "\0"sv, data});
    std::string name;
    for (const unsigned char byte : digest) {
        name += "0123456789abcdef"[byte >> 4];
        name += "0123456789abcdef"[byte & 0xF];
    }
    const auto file = signatures / (name + ".minisig");
    if (!std::filesystem::exists(file)) {
        throw std::runtime_error("no signature was made at build time for trusted comment \"" +
                                 std::string(trusted_comment) + "\": add it to tests/support/make_signatures.py");
    }
    return read(file);
}

}  // namespace minisign_tool
