#include "src/kiosk_script.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "shell/local_origin.hpp"

namespace {

// The script tells the local screen from a server page by its host, which it cannot take from the C++ code.
TEST(KioskScript, KnowsTheLocalScreenByTheShellsLocalHost) {
    const std::string script(pelorant::kiosk_script());
    std::smatch found;
    ASSERT_TRUE(std::regex_search(script, found, std::regex("var localScreenHost = '([^']*)';")));
    EXPECT_EQ(found[1].str(), shell::local_origin_host);
    EXPECT_EQ(script.find(std::string(shell::local_origin_host)), static_cast<std::size_t>(found.position(1)))
        << "the host is spelt once, in the constant";
}

}  // namespace
