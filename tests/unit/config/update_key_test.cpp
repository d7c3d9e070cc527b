/*
 * Checks the updater's embedded public key. It must be base64 of a whole minisign public key file
 * whose comment line ends with the key's id. In the test build it must equal the fixture key,
 * which make_update_settings stores and read_update_settings returns.
 */
#include "config/update_key.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "config/update_settings.hpp"
#include "lib/crypto/crypto.hpp"

namespace {

// A failed decode gives an empty string, so the size checks that follow fail.
std::string from_base64(std::string_view text) { return lib::crypto::decode_base64(text).value_or(std::string()); }

std::string read_fixture(const char* name) {
    std::ifstream file(std::string(PELORANT_SOURCE_DIR) + "/tests/fixtures/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(UpdatePublicKey, IsTheBase64OfAWholeMinisignPublicKeyFile) {
    auto key = pelorant::update_public_key();
    ASSERT_EQ(key.size(), 152u);
    auto file = from_base64(key);
    auto line_end = file.find('\n');
    ASSERT_NE(line_end, std::string::npos);
    ASSERT_EQ(file.back(), '\n');
    auto comment = file.substr(0, line_end);
    // The key line runs from after the first newline up to the final newline, which is dropped.
    auto key_line = file.substr(line_end + 1, file.size() - line_end - 2);
    EXPECT_EQ(comment.rfind("untrusted comment: ", 0), 0u);
    // The key record: the Ed25519 tag, the key id (little-endian) and the 32-byte public key.
    auto record = from_base64(key_line);
    // A 2-byte algorithm tag, an 8-byte key id and a 32-byte key make 42 bytes.
    ASSERT_EQ(record.size(), 42u);
    EXPECT_EQ(record.substr(0, 2), "Ed");
    char id[17];
    // Reading bytes 9 down to 2 turns the little-endian id into the hex order that ends the
    // comment line; each snprintf writes two digits and a terminator, which the next call
    // overwrites.
    for (int i = 0; i < 8; ++i) std::snprintf(id + 2 * i, 3, "%02X", static_cast<unsigned char>(record[9 - i]));
    EXPECT_EQ(comment.substr(comment.size() - 16), id);
}

// The unit tests link the test key's object, as pelorant-testkey does, so that what the tests sign verifies.
TEST(UpdatePublicKey, IsTheTestKeyInTheTestPrograms) {
    auto file = from_base64(pelorant::update_public_key());
    auto test_key = read_fixture("update_test_key.pub");
    ASSERT_FALSE(test_key.empty());
    EXPECT_EQ(file, test_key);
    const auto settings = pelorant::make_update_settings();
    auto config = pelorant::read_update_settings(&settings);
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->public_key, pelorant::update_public_key());
}

}  // namespace
