#include "shell/webview2/init_script.hpp"

#include <gtest/gtest.h>

namespace {

TEST(MainFrameScript, RunsTheScriptOnlyInTheTopDocument) {
    EXPECT_EQ(shell::webview2::main_frame_script("f();"), "if (window === window.top) {\nf();\n}\n");
    // A last line comment does not swallow the closing brace.
    const std::string wrapped = shell::webview2::main_frame_script("f(); // the end");
    EXPECT_TRUE(wrapped.ends_with("// the end\n}\n")) << wrapped;
}

}  // namespace
