/*
 * Checks that decode_second_start rejects empty, non-object, wrongly typed and incomplete
 * messages, and accepts whatever encode_second_start produces.
 */
#include "shell/second_start.hpp"

#include <gtest/gtest.h>

namespace {

TEST(DecodeSecondStart, RefusesMalformedMessages) {
    for (const char* message : {"", "[]", R"({"args":"x","cwd":"/"})", R"({"args":[1],"cwd":"/"})", R"({"args":[]})"}) {
        EXPECT_FALSE(shell::decode_second_start(message).ok()) << message;
    }
    EXPECT_TRUE(shell::decode_second_start(shell::encode_second_start({{"a"}, "/"})).ok());
}

}  // namespace
