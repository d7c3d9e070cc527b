#include "src/main_window.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/kiosk_script.hpp"
#include "src/net.hpp"
#include "tests/support/fake_shell.hpp"
#include "tests/support/window_watchers.hpp"

namespace {

class MainWindowTest : public testing::Test {
protected:
    MainWindowTest() { app.manage(net); }

    lib::Status set_up() {
        return pelorant::setup_main_window(app, pelorant::client_window_settings(), watchers.starters());
    }

    fake::App app;
    std::shared_ptr<pelorant::Net> net = std::make_shared<pelorant::Net>();
    fake::WindowWatchers watchers;
};

TEST_F(MainWindowTest, BuildsTheWindowFromTheClientsSettings) {
    ASSERT_TRUE(set_up());
    auto built = app.built();
    ASSERT_TRUE(built);
    const shell::WindowOptions& options = built->options;
    EXPECT_EQ(options.label, "main");
    EXPECT_EQ(options.url, "index.html");
    EXPECT_EQ(options.title, "Pelorant");
    EXPECT_EQ(options.width, 1100);
    EXPECT_EQ(options.height, 760);
    EXPECT_TRUE(options.fullscreen);
    EXPECT_TRUE(options.resizable && options.maximizable && options.minimizable && options.closable);
    EXPECT_TRUE(options.focus && options.visible && options.decorations);
    EXPECT_FALSE(options.center || options.maximized || options.transparent || options.incognito);
    EXPECT_FALSE(options.x || options.min_width || options.user_agent || options.proxy_address || options.data_folder);
    EXPECT_EQ(built->init_scripts, std::vector<std::string>{std::string(pelorant::kiosk_script())});
    EXPECT_TRUE(built->page_load);
    EXPECT_NE(app.window("main"), nullptr);
}

TEST_F(MainWindowTest, NavigationHookJudgesWithTheChosenServer) {
    ASSERT_TRUE(set_up());
    auto navigation = app.built()->navigation;
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(navigation({"pelorant://pelorant.invalid/index.html", true}));
    EXPECT_FALSE(navigation({"pelorant://pelorant.invalid/index.html", false})) << "a page's own way there";
    EXPECT_FALSE(navigation({"http://aula.local/", false}));
    net->set_chosen_server("http://aula.local");
    EXPECT_TRUE(navigation({"http://aula.local/", false}));
}

// The keys and the page's requests go to the client's own handlers; the protect tests cover what they do.
TEST_F(MainWindowTest, KeysAndPageRequestsHaveTheirHooks) {
    ASSERT_TRUE(set_up());
    auto built = app.built();
    ASSERT_TRUE(built->key && built->page_request);
    auto window = app.window("main");
    EXPECT_FALSE(built->key(*window, {shell::KeyPress::Key::Q, false, false, false}));
    EXPECT_TRUE(built->page_request(shell::PageRequest::Print)) << "the lock is off";
}

TEST_F(MainWindowTest, AnEndedWebProcessBringsTheStartPageBack) {
    ASSERT_TRUE(set_up());
    auto window = std::static_pointer_cast<fake::Window>(app.window("main"));
    window->emit(shell::WindowEvent::Kind::WebProcessEnded);
    EXPECT_EQ(window->loads(), std::vector<std::string>{"index.html"});
}

TEST_F(MainWindowTest, StartsTheConnectionWatchAndTheWebProcessRecoveryOnce) {
    ASSERT_TRUE(set_up());
    EXPECT_EQ(watchers.watch_starts(), 1);
    EXPECT_EQ(watchers.recovery_start_pages(), std::vector<std::string>{"index.html"});
}

TEST(SetupMainWindowDeathTest, EndsWith101WhenAWatcherCannotStart) {
    for (bool watch_fails : {false, true}) {
        pelorant::WindowWatchers watchers = fake::WindowWatchers().starters();
        if (watch_fails) {
            watchers.connection_watch = [](shell::App&) { return lib::fail("Resource temporarily unavailable"); };
        } else {
            watchers.web_process_recovery = [](shell::App&, shell::Window&, std::string) {
                return lib::fail("Resource temporarily unavailable");
            };
        }
        EXPECT_EXIT(
            {
                fake::App app;
                app.manage(std::make_shared<pelorant::Net>());
                (void)pelorant::setup_main_window(app, pelorant::client_window_settings(), watchers);
            },
            testing::ExitedWithCode(101), "failed to spawn thread: Resource temporarily unavailable")
            << (watch_fails ? "the connection watch" : "the web process recovery");
    }
}

TEST(SetupMainWindow, ReturnsTheShellsErrorWhenNoWindowCanBeBuilt) {
    for (bool at_build : {false, true}) {
        fake::App app;
        app.manage(std::make_shared<pelorant::Net>());
        if (at_build) {
            app.fail_build("no web view");
        } else {
            app.fail_builder("no builder");
        }
        auto status =
            pelorant::setup_main_window(app, pelorant::client_window_settings(), fake::WindowWatchers().starters());
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error(), at_build ? "no web view" : "no builder");
        EXPECT_EQ(app.window("main"), nullptr);
    }
}

TEST_F(MainWindowTest, ResolvesADataFolderUnderTheLocalFolder) {
    pelorant::WindowSettings settings = pelorant::client_window_settings();
    settings.data_folder = "vista";
    auto options = pelorant::window_options(settings, app.paths());
    EXPECT_EQ(options.data_folder, *app.paths().local_dir() / "vista");
}

TEST(OnPageLoad, FocusesTheWebViewWhenAPageHasFinished) {
    fake::Window window;
    pelorant::on_page_load(window, {shell::PageLoad::Kind::Started, "http://aula.local/"});
    EXPECT_EQ(window.webview_focus_calls(), 0);
    pelorant::on_page_load(window, {shell::PageLoad::Kind::Finished, "http://aula.local/"});
    pelorant::on_page_load(window, {shell::PageLoad::Kind::Finished, "chrome-error://chromewebdata/"});
    EXPECT_EQ(window.webview_focus_calls(), 2);
}

TEST(OnSecondInstance, RestoresAndFocusesTheMainWindow) {
    fake::App app;
    pelorant::on_second_instance(app, {"pelorant", "--server=http://otra"}, "/");
    auto window = app.add_window("main", "http://aula.local/");
    pelorant::on_second_instance(app, {"pelorant", "--server=http://otra"}, "/");
    EXPECT_EQ(window->unminimize_calls(), 1);
    EXPECT_EQ(window->focus_calls(), 1);
    EXPECT_EQ(*window->url(), "http://aula.local/");
    EXPECT_TRUE(window->fullscreen());
}

}  // namespace
