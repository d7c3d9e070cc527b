/*
 * Checks the built command access table and the two pattern kinds its grants use. The table test
 * walks every command and its grants, turns each grant's origin into a label with describe, and
 * checks the window, webview and scope fields and the totals. The pattern tests parse label and
 * page patterns and run them against sample labels and against URLs parsed by lib::url.
 */
#include "config/command_access_table.hpp"

#include <gtest/gtest.h>

namespace pelorant {
namespace {

// Gives "local" for a grant whose origin is not a RemotePagePattern and the pattern's source text
// otherwise, so a grant list can be compared as plain strings.
std::vector<std::string> describe(const std::vector<CommandGrant>& grants) {
    std::vector<std::string> out;
    for (const auto& grant : grants) {
        const auto* remote = std::get_if<RemotePagePattern>(&grant.origin);
        out.push_back(remote ? remote->source : "local");
    }
    return out;
}

TEST(CommandAccessTable, GrantsTheTenCommandsInCapabilityOrder) {
    auto table = build_command_access_table();
    ASSERT_TRUE(table.ok()) << table.error();
    std::vector<std::string> keys;
    // Keys are read in the map's iteration order, so the alphabetical expected list also checks
    // that order.
    for (const auto& [command, grants] : table->allowed) keys.push_back(command);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"app_version", "change_server", "check_update", "find_server", "install_update",
                                        "is_shared", "kiosk_active", "quit_app", "save_server", "toggle_fullscreen"}));
    // Four commands are also reachable from remote pages; each gets two local grants, then four
    // remote ones: http and https, each with and without a port.
    const std::vector<std::string> shared = {"local", "local", "http://*", "http://*:*", "https://*", "https://*:*"};
    std::size_t labels = 0, pages = 0;
    // Six local-only commands with one grant each, plus four shared commands with six grants each,
    // give 6 + 24 = 30 grants; the shared ones hold 4 × 4 = 16 remote origins.
    for (const auto& [command, grants] : table->allowed) {
        bool remote_too = command == "change_server" || command == "kiosk_active" || command == "quit_app" ||
                          command == "toggle_fullscreen";
        EXPECT_EQ(describe(grants), remote_too ? shared : std::vector<std::string>{"local"}) << command;
        for (const auto& grant : grants) {
            ASSERT_EQ(grant.window_patterns.size(), 1u);
            EXPECT_EQ(grant.window_patterns[0].glob.text(), "main");
            EXPECT_TRUE(grant.webview_patterns.empty());
            EXPECT_FALSE(grant.grant_scope);
            ++labels;
            // Adding the bool counts one for each remote origin.
            pages += std::holds_alternative<RemotePagePattern>(grant.origin);
        }
    }
    EXPECT_EQ(labels, 30u);
    EXPECT_EQ(pages, 16u);
    EXPECT_TRUE(table->denied.empty());
    EXPECT_TRUE(table->grant_scopes.empty());
    EXPECT_TRUE(table->group_scopes.empty());
    EXPECT_TRUE(table->guard_own_commands);
}

TEST(LabelPattern, MatchesOnlyTheWholeLabelWithItsCase) {
    auto main = parse_label_pattern("main");
    ASSERT_TRUE(main.ok());
    EXPECT_TRUE(label_matches(*main, "main"));
    // Other letter case, longer, shorter and empty labels all fail, so matching is neither by
    // prefix nor case-folded.
    for (const char* other : {"Main", "main2", "mai", ""}) EXPECT_FALSE(label_matches(*main, other)) << other;
    // An unclosed bracket and a run of three stars both fail to parse.
    EXPECT_FALSE(parse_label_pattern("[main").ok());
    EXPECT_FALSE(parse_label_pattern("a***").ok());
}

TEST(RemotePagePattern, WidensPathQueryAndFragmentButKeepsItsSource) {
    struct Case {
        const char* pattern;
        const char* url;
        bool matches;
        const char* why;
    };
    const Case cases[] = {
        {"http://*", "http://10.0.0.5/", true, "default port, root path"},
        {"http://*", "http://aula.local/play/1?x=1#y", true, "path, query and fragment are widened"},
        {"http://*", "http://aula.local:8080/", false, "no port in the pattern admits the default port only"},
        {"http://*:*", "http://10.0.0.5:8080/a?b#c", true, "any port"},
        {"http://*:*", "http://10.0.0.5/", true, "also no port"},
        {"https://*", "http://aula.local/", false, "the scheme must match"},
        {"https://*:*", "https://aula.local:8443/x", true, "https on any port"},
        {"http://*:*", "ftp://aula.local/", false, "another scheme"},
        {"http://*:*", "file:///C:/x.html", false, "a file page"},
        {"http://*/", "http://aula.local/deep/path", true, "a pathname of \"/\" admits every path"},
        {"http://*/?#", "http://aula.local/p?q=1#f", true, "an empty query and fragment are widened"},
        {"http://*:*", "HTTP://Aula.Local:80/", true, "parsing lower-cases scheme and host and drops port 80"},
    };
    for (const auto& c : cases) {
        auto pattern = parse_page_pattern(c.pattern);
        ASSERT_TRUE(pattern.ok()) << c.pattern << ": " << pattern.error();
        // The source keeps the text as written, even where parsing widens or normalises parts of
        // the pattern.
        EXPECT_EQ(pattern->source, c.pattern);
        auto url = lib::url::parse(c.url);
        ASSERT_TRUE(url.ok()) << c.url;
        EXPECT_EQ(page_matches(*pattern, *url), c.matches) << c.pattern << " vs " << c.url << ": " << c.why;
    }
    // A bare star has no scheme and nothing to resolve it against, so parsing fails.
    EXPECT_FALSE(parse_page_pattern("*").ok()) << "no scheme and no base URL";
}

}  // namespace
}  // namespace pelorant
