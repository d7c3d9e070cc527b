/*
 * Checks lib::brotli::decompress against streams from the reference Brotli encoder. Large and
 * empty inputs must round-trip. A table of broken streams must each give an error that begins with
 * a fixed prefix, and each case has a reason string that is printed when an assertion fails.
 */
#include "lib/compress/brotli.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Compresses at quality 9 into a buffer sized to the encoder's worst-case bound plus 16 bytes of
// slack, then shrinks the string to the size the encoder writes back into size.
std::string compress(const std::string& input) {
    std::string out(BrotliEncoderMaxCompressedSize(input.size()) + 16, '\0');
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, input.size(),
                                      reinterpret_cast<const std::uint8_t*>(input.data()), &size,
                                      reinterpret_cast<std::uint8_t*>(out.data())));
    out.resize(size);
    return out;
}

TEST(BrotliDecompress, RestoresLargeAndEmptyInputs) {
    std::string large;
    for (int i = 0; i < 100000; ++i) large += static_cast<char>(i * 7 % 251);
    EXPECT_EQ(*lib::brotli::decompress(compress(large)), large);
    EXPECT_EQ(*lib::brotli::decompress(compress("")), "");
}

TEST(BrotliDecompress, FailsClearlyOnBadStreams) {
    const std::string good = compress(std::string(5000, 'x') + "tail");
    const struct {
        std::string input;
        std::string message;
        const char* reason;
    } cases[] = {
        {good.substr(0, good.size() / 2), "brotli: truncated stream", "cut in the middle"},
        {good + "junk", "brotli: data after the end of the stream", "bytes after the stream"},
        {"\xff\xff\xff\xff not brotli", "brotli: corrupt stream", "not a brotli stream"},
        {"", "brotli: truncated stream", "no bytes at all"},
    };
    for (const auto& c : cases) {
        auto result = lib::brotli::decompress(c.input);
        ASSERT_FALSE(result.ok()) << c.reason;
        // Only the prefix is compared, so the decoder may add detail after the fixed message.
        EXPECT_EQ(result.error().substr(0, c.message.size()), c.message) << c.reason;
    }
}

}  // namespace
