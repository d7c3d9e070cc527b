/*
 * Helpers that the Linux and the Windows signing code share: the fixture key paths under the
 * source tree, reading a whole file and base64.
 */
#include "tests/support/minisign_tool.hpp"

#include <sodium.h>

#include <fstream>
#include <sstream>

namespace minisign_tool {

// Only builds the paths; it does not check that the files exist.
KeyPair fixture_key() {
    const std::filesystem::path fixtures = std::filesystem::path(PELORANT_SOURCE_DIR) / "tests" / "fixtures";
    return {fixtures / "update_test_key.pub", fixtures / "update_test_key.sec"};
}

// A file that cannot be opened gives an empty string, not an error.
std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string base64(std::string_view bytes) {
    // Standard alphabet with padding, so three bytes give four characters.
    std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating NUL
    return text;
}

}  // namespace minisign_tool
