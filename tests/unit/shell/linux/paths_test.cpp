/*
 * Builds shell::LinuxPaths from an app id and an injected environment lookup, then checks where
 * each directory comes from. Roaming uses XDG_CONFIG_HOME, else HOME/.config; local uses
 * XDG_DATA_HOME, else HOME/.local/share; both gain the app id, and with neither variable set they
 * fail with "unknown path". Temp uses TMPDIR, else /tmp.
 */
#include "shell/linux/paths.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

shell::LinuxPaths paths_with(std::map<std::string, std::string> variables) {
    // The lambda captures the map by value, so the returned object keeps its own copy of the
    // variables after the caller's map is gone.
    return shell::LinuxPaths("es.pelorant.desktop", [variables](const char* name) -> std::optional<std::string> {
        auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    });
}

// Folds a path or its error into a single string so that one expected text covers both outcomes.
std::string text(const lib::Result<std::filesystem::path>& result) {
    return result ? result->string() : "error: " + result.error();
}

TEST(LinuxPaths, FollowsTheXdgVariablesThenHome) {
    const struct {
        std::map<std::string, std::string> env;
        std::string roaming, local, temp;
        const char* reason;
    } cases[] = {
        {{{"HOME", "/home/ana"}},
         "/home/ana/.config/es.pelorant.desktop",
         "/home/ana/.local/share/es.pelorant.desktop",
         "/tmp",
         "only HOME"},
        {{{"HOME", "/home/ana"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/data"}, {"TMPDIR", "/t"}},
         "/cfg/es.pelorant.desktop",
         "/data/es.pelorant.desktop",
         "/t",
         "the XDG variables win over HOME"},
        {{{"XDG_CONFIG_HOME", "/cfg"}},
         "/cfg/es.pelorant.desktop",
         "error: unknown path",
         "/tmp",
         "no HOME: only what a variable names"},
        {{}, "error: unknown path", "error: unknown path", "/tmp", "nothing set"},
    };
    for (const auto& c : cases) {
        auto paths = paths_with(c.env);
        // Each of the three directories is checked for every environment.
        EXPECT_EQ(text(paths.roaming_dir()), c.roaming) << c.reason;
        EXPECT_EQ(text(paths.local_dir()), c.local) << c.reason;
        EXPECT_EQ(text(paths.temp_dir()), c.temp) << c.reason;
    }
}

}  // namespace
