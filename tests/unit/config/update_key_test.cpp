#include "config/update_key.hpp"

#include <gtest/gtest.h>

#include "config/update_settings.hpp"
#include "tests/support/minisign_tool.hpp"

namespace {

// The test programs carry the public half of tests/fixtures, so that what the tests sign verifies.
TEST(UpdateKey, TestBuildsCarryTheFixtureKey) {
    const auto fixture = minisign_tool::base64(minisign_tool::read(minisign_tool::fixture_key().public_key));
    EXPECT_EQ(pelorant::update_public_key(), fixture);
    const auto settings = pelorant::make_update_settings();
    auto config = pelorant::read_update_settings(&settings);
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->public_key, fixture);
}

}  // namespace
