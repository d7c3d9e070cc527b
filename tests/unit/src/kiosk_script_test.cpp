#include "src/kiosk_script.hpp"

#include <gtest/gtest.h>

#include <string>

#include "shell/local_origin.hpp"

namespace {

// The script tells the local screen from a server page by its host, which it cannot take from the C++ code.
TEST(KioskScript, KnowsTheLocalScreenByTheShellsLocalHost) {
    const std::string script(pelorant::kiosk_script());
    const std::string declaration = "var localScreenHost = '";
    const std::size_t declared = script.find(declaration);
    ASSERT_NE(declared, std::string::npos);
    const std::size_t host_at = declared + declaration.size();
    const std::size_t host_end = script.find('\'', host_at);
    ASSERT_NE(host_end, std::string::npos);
    EXPECT_EQ(script.substr(host_at, host_end - host_at), shell::local_origin_host);
    EXPECT_EQ(script.find(std::string(shell::local_origin_host)), host_at) << "the host is spelt once, in the constant";
}

}  // namespace
