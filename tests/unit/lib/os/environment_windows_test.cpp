/*
 * Checks that environment_variable reads the process's own environment block, set here through the
 * wide Windows call, and returns it as UTF-8. An unset variable gives no value, a variable set to
 * empty gives an empty string, a value longer than the reader's first buffer comes back whole, and
 * an unpaired surrogate gives no value.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "lib/os/environment.hpp"

namespace {

constexpr const char* name = "PELORANT_TEST_VARIABLE";
constexpr const wchar_t* wide_name = L"PELORANT_TEST_VARIABLE";

class EnvironmentVariable : public ::testing::Test {
protected:
    // A null value removes the variable, so each test starts with it unset.
    void TearDown() override { SetEnvironmentVariableW(wide_name, nullptr); }
};

TEST_F(EnvironmentVariable, ReadsTheProcessBlockAsUtf8) {
    EXPECT_FALSE(lib::os::environment_variable(name).has_value()) << "unset";
    ASSERT_TRUE(SetEnvironmentVariableW(wide_name, L"C:\\Datos\\Mu\u00F1oz"));
    EXPECT_EQ(lib::os::environment_variable(name), "C:\\Datos\\Mu\xC3\xB1oz");
    ASSERT_TRUE(SetEnvironmentVariableW(wide_name, L""));
    EXPECT_EQ(lib::os::environment_variable(name), "") << "set but empty";
    // Longer than the first buffer the reader tries.
    const std::wstring long_value(300, L'x');
    ASSERT_TRUE(SetEnvironmentVariableW(wide_name, long_value.c_str()));
    EXPECT_EQ(lib::os::environment_variable(name), std::string(300, 'x'));
}

TEST_F(EnvironmentVariable, AValueWithAnUnpairedSurrogateIsNoText) {
    ASSERT_TRUE(SetEnvironmentVariableW(wide_name, L"C:\\a\xD800"));
    EXPECT_FALSE(lib::os::environment_variable(name).has_value());
}

}  // namespace
