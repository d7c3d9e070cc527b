#include "src/kiosk_script.hpp"

#include <gtest/gtest.h>

#include <string>

#include "shell/local_origin.hpp"

namespace {

// The text of the script's constant `name`, a single-quoted literal; empty when it is missing.
std::string constant(const std::string& script, const std::string& name) {
    const std::string declaration = "var " + name + " = '";
    const std::size_t declared = script.find(declaration);
    if (declared == std::string::npos) return {};
    const std::size_t at = declared + declaration.size();
    const std::size_t end = script.find('\'', at);
    return end == std::string::npos ? std::string() : script.substr(at, end - at);
}

// The script tells the local screen from a server page as the client does, by the shell's local scheme and
// host, which it cannot take from the C++ code.
TEST(KioskScript, KnowsTheLocalScreenByTheShellsLocalSchemeAndHost) {
    const std::string script(pelorant::kiosk_script());
    EXPECT_EQ(constant(script, "localScreenScheme"), std::string(shell::local_origin_scheme) + ":");
    EXPECT_EQ(constant(script, "localScreenHost"), shell::local_origin_host);
    EXPECT_EQ(script.find(std::string(shell::local_origin_host)), script.rfind(std::string(shell::local_origin_host)))
        << "the host is spelt once, in the constant";
}

}  // namespace
