/*
 * Checks the Z85 encoder: each four-byte group becomes five characters, empty input gives empty
 * text, and a length that is not a multiple of four gives a false result instead of text.
 */
#include "lib/text/z85.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(Z85Encode, WritesFiveCharactersForEveryFourBytes) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* text;
        const char* reason;
    } const cases[] = {
        {{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B}, "HelloWorld", "the reference test vector of Z85"},
        {{}, "", "nothing"},
        {{0, 0, 0, 0}, "00000", "lowest group"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "%nSc0", "highest group"},
    };
    for (const auto& c : cases) {
        auto encoded = lib::z85::encode(c.bytes);
        // ASSERT stops the row before a refused result is dereferenced.
        ASSERT_TRUE(encoded) << c.reason;
        EXPECT_EQ(*encoded, c.text) << c.reason;
    }
}

TEST(Z85Encode, RefusesALengthThatIsNotAMultipleOfFour) {
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    EXPECT_FALSE(lib::z85::encode(bytes));
}

}  // namespace
