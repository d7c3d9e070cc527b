/*
 * Tests register_client, which turns a built ClientSetup and an invoke key into a
 * shell::RunConfig, along with apply_client_setup, handle_page_call and make_invoke_key. The
 * RunConfig's plugin init, manage_state, setup and second-instance callbacks are each run in turn
 * against a fake::App, and each test checks what state or window that callback left behind.
 * handle_page_call is checked case by case: a call with the wrong key gets no reply at all, while
 * a call the access list refuses is answered with an error.
 */
#include "src/register_client.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/update_settings.hpp"
#include "src/invoke_key.hpp"
#include "src/net.hpp"
#include "tests/support/fake_shell.hpp"
#include "tests/support/program_data.hpp"
#include "tests/support/window_watchers.hpp"

namespace {

// A fixed twenty-character key, the same length make_invoke_key gives, so the tests can compare it
// and alter one character of it.
constexpr const char* key = "0123456789abcdefghij";

std::shared_ptr<pelorant::ClientSetup> built_client() {
    // The two names given here come back unchanged as the config's page_scripts.
    auto built = pelorant::build_client_setup(nullptr, std::vector<std::string>{"api", "updater"});
    EXPECT_TRUE(built);
    return std::make_shared<pelorant::ClientSetup>(std::move(built).value());
}

TEST(RegisterClient, RegistersTheUpdaterNetAndTheMainWindow) {
    auto client = built_client();
    shell::RunConfig config = pelorant::register_client(client, key, fake::WindowWatchers().starters());
    ASSERT_EQ(config.plugins.size(), 1u);
    EXPECT_EQ(config.plugins[0].name, "updater");
    EXPECT_EQ(config.invoke_key, key);

    fake::App app;
    // The updater plugin's init registers an UpdaterConfig that allows plain http and has no
    // endpoints.
    ASSERT_TRUE(config.plugins[0].init(app));
    auto updater = app.state<pelorant::UpdaterConfig>();
    ASSERT_TRUE(updater);
    EXPECT_TRUE(updater->allow_plain_http);
    EXPECT_TRUE(updater->endpoints.empty());

    // manage_state registers a Net with neither a chosen server nor a local base.
    config.manage_state(app);
    auto net = app.state<pelorant::Net>();
    ASSERT_TRUE(net);
    EXPECT_EQ(net->chosen_server(), std::nullopt);
    EXPECT_EQ(net->local_base(), std::nullopt);

    ASSERT_TRUE(config.setup(app));
    ASSERT_TRUE(app.built());
    EXPECT_EQ(app.built()->options.title, "Pelorant");

    auto window = std::static_pointer_cast<fake::Window>(app.window("main"));
    ASSERT_TRUE(window);
    // A second instance only focuses the existing main window.
    config.on_second_instance(app, {"pelorant"}, "/");
    EXPECT_EQ(window->focus_calls(), 1);
}

TEST(RegisterClient, FailsTheSetUpWithoutWindowSettings) {
    auto client = built_client();
    // With no window settings, setup fails and no app is built.
    client->settings.window_list.clear();
    fake::App app;
    EXPECT_FALSE(pelorant::register_client(client, key, fake::WindowWatchers().starters()).setup(app));
    EXPECT_FALSE(app.built());
}

TEST(ApplyClientSetup, HandsTheShellTheIdentifierFilesAndPageScripts) {
    auto client = built_client();
    shell::RunConfig config = pelorant::register_client(client, key, fake::WindowWatchers().starters());
    pelorant::apply_client_setup(config, *client);
    EXPECT_EQ(config.identifier, "es.pelorant.desktop");
    EXPECT_EQ(config.page_scripts, (std::vector<std::string>{"api", "updater"}));
}

TEST(HandlePageCall, DispatchesOnlyGrantedCallsWithTheRightKey) {
    fake::App app;
    auto client = built_client();
    // An empty ProgramData folder: no kiosk record.
    fake::ProgramData program_data;
    const std::string local = "pelorant://pelorant.invalid/index.html";
    const std::string server = "http://aula.local/clase";
    using Answer = std::optional<std::pair<bool, std::string>>;
    const Answer version = std::make_pair(true, R"("0.1.3")");
    struct Case {
        std::string command;
        std::string key;
        std::string page;
        std::string window;
        Answer answer;
        const char* reason;
    } const cases[] = {
        {"app_version", key, local, "main", version, "a local command from the local screen"},
        {"kiosk_active", key, server, "main", std::make_pair(true, "false"), "an any-page command from a server"},
        {"app_version", key, server, "main", std::make_pair(false, R"("Command app_version not allowed by ACL")"),
         "a local command from a server page"},
        {"kiosk_active", key, "file:///x.html", "main",
         std::make_pair(false, R"("Command kiosk_active not allowed by ACL")"), "neither local nor http(s)"},
        {"app_version", key, local, "otra", std::make_pair(false, R"("Command app_version not allowed by ACL")"),
         "another window"},
        {"App_version", key, local, "main", std::make_pair(false, R"("Command App_version not allowed by ACL")"),
         "a name that differs in case"},
        {"app_version", "0123456789abcdefghiJ", local, "main", std::nullopt, "one character off: dropped unanswered"},
        {"app_version", "", local, "main", std::nullopt, "no key: dropped unanswered"},
    };
    for (const auto& c : cases) {
        fake::RecordedReply recorded;
        // The arguments are an empty object. The window label is passed twice.
        shell::PageCall call{c.command, "{}", false, c.key, c.page, c.window, c.window, recorded.reply()};
        pelorant::handle_page_call(app, client->authority, key, std::move(call));
        EXPECT_EQ(recorded.get(), c.answer) << c.reason;
    }
}

TEST(MakeInvokeKey, GivesTwentyZ85CharactersAnewAtEveryCall) {
    auto first = pelorant::make_invoke_key();
    auto second = pelorant::make_invoke_key();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), 20u);
    // The allowed characters form the Z85 alphabet.
    EXPECT_EQ(first->find_first_not_of(
                  "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#"),
              std::string::npos);
    EXPECT_NE(*first, *second);
}

}  // namespace
