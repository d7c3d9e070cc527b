/*
 * Checks that colour_from_hex accepts only a hash followed by exactly six hex digits in either
 * case; any other text, including the three-digit form or a leading space, gives no colour.
 */
#include "shell/webview2/drawing.hpp"

#include <gtest/gtest.h>

namespace {

using shell::webview2::colour_from_hex;

TEST(ColourFromHex, ReadsRrggbbInEitherCaseAndNothingElse) {
    EXPECT_EQ(colour_from_hex("#a93a22"), RGB(0xa9, 0x3a, 0x22));
    EXPECT_EQ(colour_from_hex("#5A4A42"), RGB(0x5a, 0x4a, 0x42));
    for (const char* text : {"", "#", "a93a22", "#a93a2", "#a93a220", "#g93a22", "#a93a2z", " #a93a22", "#fff"}) {
        EXPECT_EQ(colour_from_hex(text), std::nullopt) << text;
    }
}

}  // namespace
