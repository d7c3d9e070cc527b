/*
 * Checks lib::zlib::inflate against streams built by zlib's compress2. The function takes the
 * compressed text, a framing and a limit on the output size. The success cases cover zlib framing,
 * raw framing and an empty input. The failure table pairs each bad stream and limit with the
 * prefix its error must start with.
 */
#include "lib/compress/inflate.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

using lib::zlib::Framing;

// compressBound gives the most space compress2 can need; compress2 writes the real length back
// into size, and that length trims the string.
std::string zlib_stream(const std::string& input) {
    uLongf size = compressBound(static_cast<uLong>(input.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(input.data()),
                        static_cast<uLong>(input.size()), 9),
              Z_OK);
    out.resize(size);
    return out;
}

std::string text_of(std::size_t size) {
    std::string text;
    // Bytes cycle through i*7 mod 251, so the text is not one repeated byte; for example, i = 37
    // gives 259 mod 251 = 8.
    for (std::size_t i = 0; i < size; ++i) text += static_cast<char>(i * 7 % 251);
    return text;
}

TEST(ZlibInflate, RestoresBothFramingsUpToTheLimit) {
    const std::string large = text_of(200000);
    const std::string stream = zlib_stream(large);
    EXPECT_EQ(*lib::zlib::inflate(stream, Framing::Zlib, large.size()), large);
    // A zlib stream is a raw stream with two bytes before it and the Adler-32 after it.
    EXPECT_EQ(*lib::zlib::inflate(stream.substr(2, stream.size() - 6), Framing::Raw, large.size()), large);
    EXPECT_EQ(*lib::zlib::inflate(zlib_stream(""), Framing::Zlib, 0), "");
}

TEST(ZlibInflate, FailsOnBadStreams) {
    const std::string good = zlib_stream(text_of(5000));
    const struct {
        std::string input;
        std::size_t limit;
        std::string message;
        const char* reason;
    } cases[] = {
        {good, 4999, "zlib: more data than expected", "one byte over the limit"},
        {good.substr(0, good.size() / 2), 5000, "zlib: truncated stream", "cut in the middle"},
        {good + "x", 5000, "zlib: data after the end of the stream", "a byte after the stream"},
        {"\x78\x9c\xff\xff", 5000, "zlib: corrupt stream", "a block type that does not exist"},
        {"", 5000, "zlib: truncated stream", "no bytes at all"},
    };
    // A limit equal to the decoded length is allowed, as in the 5000 cases, so the 4999 case fails
    // only because the text is one byte over it.
    for (const auto& c : cases) {
        auto result = lib::zlib::inflate(c.input, Framing::Zlib, c.limit);
        ASSERT_FALSE(result.ok()) << c.reason;
        EXPECT_EQ(result.error().substr(0, c.message.size()), c.message) << c.reason;
    }
}

}  // namespace
