/*
 * Checks that lib::fail converts into a failed Result or Status carrying its text, and that a
 * default Status is a success.
 */
#include "lib/result.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Both returns convert to the result type: the failure from fail(), the success from the plain
// string.
lib::Result<std::string> echo_or_fail(bool good) {
    if (!good) return lib::fail("bad");
    return std::string("good");
}

TEST(Result, TellsASuccessTextFromAFailureText) {
    auto good = echo_or_fail(true);
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good.value(), "good");
    auto bad = echo_or_fail(false);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "bad");
}

TEST(Result, VoidResultCarriesOnlyTheFailure) {
    lib::Status ok;
    EXPECT_TRUE(ok.ok());
    lib::Status failed = lib::fail(std::string("no"));
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "no");
}

}  // namespace
