#include "shell/page_scripts.hpp"

#include <gtest/gtest.h>

namespace {

TEST(PageScriptApi, CarriesTheKeyAsAnEscapedLiteral) {
    const std::string api = shell::page_script_api("k\"e\\y</script>");
    EXPECT_NE(api.find(R"(var key = "k\"e\\y</script>";)"), std::string::npos);
    EXPECT_NE(api.find(R"(handlers["pelorantShell"])"), std::string::npos);
    EXPECT_EQ(api.find("@KEY@"), std::string::npos);
}

TEST(PageScriptApi, LeavesTheObjectPrototypeUnfrozen) {
    EXPECT_EQ(shell::page_script_api("k").find("Object.freeze(Object.prototype)"), std::string::npos);
}

TEST(UpdaterPageScript, InvokesTheUpdaterCommands) {
    const std::string script = shell::updater_page_script();
    EXPECT_NE(script.find("if (!shell || !shell.core"), std::string::npos);
    for (const char* name : {"'check'", "'download'", "'install'", "'download_and_install'"}) {
        EXPECT_NE(script.find(name), std::string::npos) << name;
    }
    EXPECT_NE(script.find("'plugin:updater|'"), std::string::npos);
}

}  // namespace
