/*
 * Tests how admit_page_call decides page calls against the client's command authority: each
 * command from each kind of page, the calling window, module and unknown names, the invoke key,
 * denials and an unguarded table. The call helper runs one call through recording dispatchers and
 * gathers what reached them and what was answered. Separate tests pin down split_command_name and
 * is_local_page.
 */
#include "config/access_check.hpp"

#include <gtest/gtest.h>

#include "config/permission_definitions.hpp"
#include "tests/support/fake_shell.hpp"

namespace pelorant {
namespace {

// The key the authority checks and call passes by default; the wrong-key test changes only its
// last character.
constexpr const char* key = "0123456789abcdefghij";
// A page is_local_page accepts: our scheme, exactly this host, no port.
constexpr const char* local_page = "pelorant://pelorant.invalid/index.html";

// The authority the client itself builds from its permission catalogue and command table; a table
// that fails to build marks the test failed.
CommandAuthority client_authority() {
    auto table = build_command_access_table();
    EXPECT_TRUE(table.ok());
    return make_command_authority(build_permission_definitions(), std::move(table).value());
}

// answer stays empty when no reply was sent; otherwise it holds the reply's success flag and text.
struct Outcome {
    std::optional<std::pair<bool, std::string>> answer;
    std::vector<std::string> program_calls;  // command names that reached the dispatcher
    std::vector<std::string> module_calls;   // module + "|" + command
    std::vector<std::vector<std::string>> grants;
};

// The source text of each remote grant, or "local" for any other origin, in grant order; absent
// grants give an empty list, as empty ones do.
std::vector<std::string> sources(const std::optional<std::vector<CommandGrant>>& grants) {
    std::vector<std::string> out;
    if (!grants) return out;
    for (const auto& grant : *grants) {
        const auto* remote = std::get_if<RemotePagePattern>(&grant.origin);
        out.push_back(remote ? remote->source : "local");
    }
    return out;
}

// The program dispatcher replies ok and returns true, or with dispatcher_knows false returns false
// unanswered, which the admission turns into a not-found answer; the module dispatcher always
// declines, so an admitted module call also ends not found.
Outcome call(const CommandAuthority& authority, std::string command, std::string page, std::string window = "main",
             std::string invoke_key = key, bool dispatcher_knows = true) {
    Outcome outcome;
    fake::RecordedReply recorded;
    // The arguments are an empty JSON object, and the window name fills both window fields.
    shell::PageCall page_call{command, "{}", false, invoke_key, page, window, window, recorded.reply()};
    admit_page_call(
        authority, key, std::move(page_call),
        [&](AdmittedCall admitted) {
            outcome.program_calls.push_back(admitted.command);
            outcome.grants.push_back(sources(admitted.grants));
            if (!dispatcher_knows) return false;
            admitted.reply.ok(nullptr);
            return true;
        },
        [&](std::string module, AdmittedCall admitted) {
            outcome.module_calls.push_back(module + "|" + admitted.command);
            return false;
        });
    outcome.answer = recorded.get();
    return outcome;
}

// The client's ten program commands, the same count as the allowed entries its table holds.
const std::vector<std::string> ten = {"app_version",    "change_server",    "check_update", "find_server",
                                      "install_update", "is_shared",        "kiosk_active", "quit_app",
                                      "save_server",    "toggle_fullscreen"};

// The four commands granted to network pages as well as to the local screen.
bool shared_command(const std::string& command) {
    return command == "change_server" || command == "kiosk_active" || command == "quit_app" ||
           command == "toggle_fullscreen";
}

TEST(AdmitPageCall, DecidesEachCommandForEachKindOfPage) {
    auto authority = client_authority();
    struct Page {
        const char* url;
        std::vector<std::string> local_only;  // grants of the four shared commands, table order
        const char* why;
    };
    const Page pages[] = {
        {local_page, {"local", "local"}, "the local screen"},
        {"http://aula.local/", {"http://*", "http://*:*"}, "http without a port"},
        {"http://10.0.0.5:8080/play/x?y=1#z", {"http://*:*"}, "http with a port"},
        {"https://aula.local/", {"https://*", "https://*:*"}, "https without a port"},
        {"https://aula.local:8443/", {"https://*:*"}, "https with a port"},
        {"http://pelorant.invalid/index.html", {"http://*", "http://*:*"}, "the local host over http"},
        {"http://pelorant.invalid:8080/", {"http://*:*"}, "the local host over http on a port"},
        {"https://pelorant.invalid/", {"https://*", "https://*:*"}, "the local host over https"},
        {"https://pelorant.invalid:8443/", {"https://*:*"}, "the local host over https on a port"},
        {"file:///C:/aula/index.html", {}, "a file page"},
        {"ftp://aula.local/", {}, "an ftp page"},
    };
    for (const auto& page : pages) {
        // The local screen is told by its exact text; the same host over http or https counts as a
        // network page.
        bool local = std::string(page.url) == local_page;
        for (const auto& command : ten) {
            auto outcome = call(authority, command, page.url);
            // Pages with an empty local_only list, file and ftp, are refused every command.
            bool admitted = local || (shared_command(command) && !page.local_only.empty());
            ASSERT_TRUE(outcome.answer) << command << " from " << page.why;
            if (admitted) {
                ASSERT_EQ(outcome.program_calls, std::vector<std::string>{command}) << page.why;
                // From the local screen a shared command carries two local grants, any other
                // command one.
                std::vector<std::string> expected =
                    shared_command(command) ? page.local_only : std::vector<std::string>{"local"};
                EXPECT_EQ(outcome.grants[0], expected) << command << " from " << page.why;
                EXPECT_TRUE(outcome.answer->first);
            } else {
                EXPECT_TRUE(outcome.program_calls.empty()) << command << " from " << page.why;
                // A refusal is a failed reply whose text is the quoted message naming the command.
                EXPECT_EQ(*outcome.answer, std::make_pair(false, "\"Command " + command + " not allowed by ACL\""))
                    << page.why;
            }
        }
    }
}

// Window "other" is refused even quit_app, a shared command, from the local screen and from an
// allowed network page.
TEST(AdmitPageCall, RefusesEveryCommandFromAnotherWindow) {
    auto authority = client_authority();
    for (const char* page : {local_page, "http://aula.local/"}) {
        auto outcome = call(authority, "quit_app", page, "other");
        EXPECT_TRUE(outcome.program_calls.empty());
        EXPECT_EQ(outcome.answer->second, "\"Command quit_app not allowed by ACL\"");
    }
}

// A module name, even with the right prefix, reaches neither dispatcher, and the refusal quotes
// the whole text rather than the part after the bar.
TEST(AdmitPageCall, RefusesModuleAndUnknownCommandsUnderTheirWholeName) {
    auto authority = client_authority();
    for (std::string command : {"plugin:shell-window|close", "plugin:updater|check", "Plugin:shell-window|close",
                                "no_such_command", "Quit_app"}) {
        auto outcome = call(authority, command, local_page);
        EXPECT_TRUE(outcome.program_calls.empty() && outcome.module_calls.empty()) << command;
        EXPECT_EQ(outcome.answer->second, "\"Command " + command + " not allowed by ACL\"");
    }
}

// From a foreign https page in window "other", the channel fetch goes straight to the module
// dispatcher; since that fake declines, the answer names only the command part.
TEST(AdmitPageCall, AdmitsTheChannelFetchFromAnyPageAndWindow) {
    auto authority = client_authority();
    auto outcome = call(authority, std::string(channel_fetch_command), "https://elsewhere.example/", "other");
    EXPECT_EQ(outcome.module_calls, std::vector<std::string>{"__channel__|fetch_queue"});
    EXPECT_EQ(outcome.answer->second, "\"Command fetch_queue not found\"") << "no module of ours takes it";
}

// A wrong key gets no reply, reaches no dispatcher and is logged on exactly one stderr line;
// searching it for the nineteen characters both keys share catches a print of either key.
TEST(AdmitPageCall, DropsACallWithAWrongKeyWithoutAnswer) {
    auto authority = client_authority();
    testing::internal::CaptureStderr();
    auto outcome = call(authority, "kiosk_active", local_page, "main", "0123456789abcdefghiX");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(outcome.answer);
    EXPECT_TRUE(outcome.program_calls.empty());
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(err.find("0123456789abcdefghi"), std::string::npos) << "the line shows no key";
    // A key of another length is dropped too.
    EXPECT_FALSE(call(authority, "kiosk_active", local_page, "main", "short").answer);
}

TEST(AdmitPageCall, AnswersNotFoundWhenTheDispatcherDeclines) {
    auto authority = client_authority();
    auto outcome = call(authority, "quit_app", local_page, "main", key, false);
    EXPECT_EQ(outcome.answer->second, "\"Command quit_app not found\"");
}

// With guard_own_commands off, the local screen hands any name to the program dispatcher with no
// grants, even from window "other"; a network page is still refused.
TEST(AdmitPageCall, WithoutGuardLocalProgramCommandsNeedNoGrant) {
    auto table = build_command_access_table();
    table->guard_own_commands = false;
    auto authority = make_command_authority(build_permission_definitions(), std::move(table).value());
    auto local = call(authority, "anything", local_page, "other", key, false);
    EXPECT_EQ(local.program_calls, std::vector<std::string>{"anything"});
    EXPECT_TRUE(local.grants[0].empty());
    EXPECT_EQ(local.answer->second, "\"Command anything not found\"");
    auto remote = call(authority, "anything", "http://aula.local/");
    EXPECT_EQ(remote.answer->second, "\"Command anything not allowed by ACL\"");
}

TEST(AdmitPageCall, DeniedGrantsRefuseTheCallsTheyMatchWhateverIsAllowed) {
    const std::string refused = "\"Command quit_app not allowed by ACL\"";
    struct Case {
        bool deny_local;  // else the remote pages of the pattern
        std::string page;
        std::string window;
        bool admitted;
        const char* reason;
    } const cases[] = {
        {true, local_page, "main", false, "a local denial refuses the local screen"},
        {true, local_page, "other", false, "labels play no part in a denial"},
        {true, "http://aula.local/", "main", true, "a local denial leaves remote pages alone"},
        {false, "http://aula.local/aula", "main", false, "a remote denial refuses the pages it matches"},
        {false, "http://aula.local:8080/aula", "main", true, "and no other page"},
        {false, local_page, "main", true, "a remote denial leaves the local screen alone"},
    };
    for (const auto& c : cases) {
        auto table = build_command_access_table();
        auto main = parse_label_pattern("main");
        auto pattern = parse_page_pattern("http://aula.local/*");
        ASSERT_TRUE(pattern);
        GrantOrigin origin = c.deny_local ? GrantOrigin(LocalOrigin{}) : GrantOrigin(*pattern);
        table->denied["quit_app"].push_back(CommandGrant{std::move(origin), {*main}, {}, std::nullopt});
        auto authority = make_command_authority(build_permission_definitions(), std::move(table).value());
        auto outcome = call(authority, "quit_app", c.page, c.window);
        if (c.admitted) {
            EXPECT_EQ(outcome.program_calls, std::vector<std::string>{"quit_app"}) << c.reason;
        } else {
            ASSERT_TRUE(outcome.answer) << c.reason;
            EXPECT_EQ(outcome.answer->second, refused) << c.reason;
            EXPECT_TRUE(outcome.program_calls.empty()) << c.reason;
        }
    }
}

// The "plugin:" prefix, in lower case only, marks a module command: the module runs to the first
// bar, the command to the next bar or the end, and either may be empty.
TEST(SplitCommandName, TellsModuleCommandsFromTheProgramsOwn) {
    struct Case {
        const char* name;
        CommandName split;
        const char* why;
    };
    const Case cases[] = {
        {"quit_app", {false, "", "quit_app"}, "a program command keeps its whole name"},
        {"Plugin:shell-window|close", {false, "", "Plugin:shell-window|close"}, "the prefix is case-sensitive"},
        {"plugin:shell-window|close", {true, "shell-window", "close"}, "module and command"},
        {"plugin:__channel__|fetch_queue", {true, "__channel__", "fetch_queue"}, "the channel fetch"},
        {"plugin:shell-window|close|x", {true, "shell-window", "close"}, "a second bar ends the command"},
        {"plugin:shell-window", {true, "shell-window", ""}, "no bar: no command"},
        {"plugin:|close", {true, "", "close"}, "an empty module name"},
        {"plugin:", {true, "", ""}, "the prefix alone"},
    };
    for (const auto& c : cases) {
        auto split = split_command_name(c.name);
        EXPECT_EQ(split.is_module, c.split.is_module) << c.name << ": " << c.why;
        EXPECT_EQ(split.module, c.split.module) << c.name << ": " << c.why;
        EXPECT_EQ(split.command, c.split.command) << c.name << ": " << c.why;
    }
}

// Only our scheme, in any case, with exactly pelorant.invalid and no port is local; that host over
// http or https, or a look-alike host, is not.
TEST(IsLocalPage, KnowsTheLocalScreenOnlyUnderItsOwnScheme) {
    struct Case {
        const char* url;
        bool local;
        const char* why;
    };
    const Case cases[] = {
        {"pelorant://pelorant.invalid/index.html?cambiar=1", true, "the local screen"},
        {"PELORANT://pelorant.invalid/", true, "the parser lower-cases the scheme"},
        {"http://pelorant.invalid/index.html", false, "the local host over http is a network page"},
        {"http://pelorant.invalid:8080/index.html", false, "the local host over http on a port"},
        {"https://pelorant.invalid/", false, "the local host over https is a network page"},
        {"https://pelorant.invalid:8443/", false, "the local host over https on a port"},
        {"http://PELORANT.invalid/", false, "the local host in capitals over http"},
        {"http://pelorant.invalid.example/", false, "a host that begins with the local host"},
        {"http://x.pelorant.invalid/", false, "a host that ends with the local host"},
        {"pelorant://other/index.html", false, "our scheme with another host"},
        {"pelorant://pelorant.invalid:81/", false, "our scheme with a port"},
        {"ftp://pelorant.invalid/", false, "another scheme"},
        {"http://127.0.0.1/", false, "an IP address"},
    };
    for (const auto& c : cases) {
        auto url = lib::url::parse(c.url);
        // A URL that fails to parse stops the case instead of counting as not local.
        ASSERT_TRUE(url.ok()) << c.url;
        EXPECT_EQ(is_local_page(*url), c.local) << c.url << ": " << c.why;
    }
}

}  // namespace
}  // namespace pelorant
