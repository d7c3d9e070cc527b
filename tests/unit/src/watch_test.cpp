/*
 * Tests the connection watch. Each watch_step probes the chosen server once and keeps a count of
 * failures in a row in the caller's int. An answer, or having no chosen server, sets the count
 * back to zero. From the third failure on, every failure replaces the main window's page with the
 * local lost-connection page. A play page, the local screen and an unparsable URL are left alone
 * unless the web view shows its error page. start_connection_watch runs the same step on its own
 * thread after each pause.
 */
#include "src/watch.hpp"

#include <gtest/gtest.h>

#include "src/net.hpp"
#include "tests/support/fake_shell.hpp"
#include "tests/support/loopback_server.hpp"

namespace {

using namespace std::chrono_literals;

// The client's own load in place of the lost page.
const std::string lost_script = "pelorant://pelorant.invalid/index.html?sin_conexion=1";

// A loopback server whose ping route answers as the app's server would, so a probe to it succeeds.
struct Classroom {
    loopback::Server server;
    Classroom() {
        server.get("/api/v1/ping", [](const loopback::Request&, loopback::Response& response) {
            response.set_content(R"({"app":"pelorant"})", "application/json");
        });
        server.start();
    }
};

class ConnectionWatch : public ::testing::Test {
protected:
    // The Net is managed by the app so that watch_step finds the chosen server. Its local base is
    // what the lost page's address is built on, and the window starts on a server page.
    void SetUp() override {
        app_.manage(net_);
        net_->set_local_base("pelorant://pelorant.invalid/");
        window_ = app_.add_window("main", "http://10.0.0.5/aula");
    }
    // Points the chosen server at a port that refuses, so every probe fails at once.
    void lose_server() { net_->set_chosen_server(refusing_.address()); }
    // Each replacement of the page is one entry, so this counts how often the window was sent
    // back.
    std::size_t scripts() const { return window_->replaces().size(); }

    fake::App app_;
    std::shared_ptr<pelorant::Net> net_ = std::make_shared<pelorant::Net>();
    std::shared_ptr<fake::Window> window_;
    loopback::RefusingPort refusing_;
    // The failure count lives with the caller and is passed to every step.
    int fails_ = 0;
};

TEST_F(ConnectionWatch, WithoutAChosenServerNothingIsProbedAndTheCountGoesBack) {
    Classroom classroom;
    fails_ = 5;
    // With no chosen server, the count of 5 returns to 0 and the running classroom server is never
    // asked.
    pelorant::watch_step(app_, fails_);
    EXPECT_EQ(fails_, 0);
    EXPECT_EQ(scripts(), 0u);
    EXPECT_TRUE(classroom.server.seen().empty());
}

TEST_F(ConnectionWatch, AnAnswerSetsTheCountBackAndLeavesTheWindow) {
    Classroom classroom;
    net_->set_chosen_server(classroom.server.address());
    fails_ = 2;
    // One answered probe takes the count from 2 to 0.
    pelorant::watch_step(app_, fails_);
    EXPECT_EQ(fails_, 0);
    EXPECT_EQ(scripts(), 0u);
    EXPECT_EQ(classroom.server.seen().size(), 1u);
}

TEST_F(ConnectionWatch, TheThirdFailureInARowSendsTheWindowBackAndEveryFurtherOneAgain) {
    lose_server();
    pelorant::watch_step(app_, fails_);
    pelorant::watch_step(app_, fails_);
    EXPECT_EQ(fails_, 2);
    EXPECT_EQ(scripts(), 0u);
    // The third step brings the count to 3 and the first replacement, and the fourth step sends
    // the page back again.
    pelorant::watch_step(app_, fails_);
    EXPECT_EQ(fails_, 3);
    EXPECT_EQ(window_->replaces(), std::vector<std::string>{lost_script});
    pelorant::watch_step(app_, fails_);
    EXPECT_EQ(fails_, 4);
    EXPECT_EQ(scripts(), 2u);
}

TEST_F(ConnectionWatch, DecidesByThePageShown) {
    struct Case {
        const char* reason;
        std::string url;
        bool error_page;
        bool sent_back;
    } const cases[] = {
        {"a server page", "http://10.0.0.5/aula?x=1", false, true},
        {"a play page", "http://10.0.0.5/play/7", false, false},
        {"exactly /play is no play page", "http://10.0.0.5/play", false, true},
        {"the prefix is case-sensitive", "http://10.0.0.5/Play/7", false, true},
        {"a query is not part of the path", "http://10.0.0.5/x?/play/", false, true},
        {"the local screen", "pelorant://pelorant.invalid/index.html?cambiar=1", false, false},
        {"the local host over http is a network page", "http://pelorant.invalid/index.html", false, true},
        {"the web view's error page", "chrome-error://chromewebdata/", false, true},
        {"a blank page", "about:blank", false, true},
        {"a URL that does not parse", "http://[nope/", false, false},
        // The web view's own error page keeps the address that failed.
        {"the error page for a play page", "http://10.0.0.5/play/7", true, true},
        {"the error page for a server page", "http://10.0.0.5/aula", true, true},
        {"the error page for the local screen", "pelorant://pelorant.invalid/index.html", true, true},
        {"the error page for a URL that does not parse", "http://[nope/", true, true},
    };
    // Every probe fails in every case below.
    lose_server();
    // Play pages are paths that start with /play/, matched case by case. Only the pelorant scheme
    // on the local base counts as the local screen, and an error page is sent back whatever
    // address it keeps.
    for (const auto& c : cases) {
        window_->set_url(c.url);
        window_->set_error_page(c.error_page);
        const auto before = scripts();
        // The count starts one below the threshold, so this single failure reaches it whatever the
        // previous case left.
        fails_ = pelorant::watch_threshold - 1;
        pelorant::watch_step(app_, fails_);
        EXPECT_EQ(scripts() - before, c.sent_back ? 1u : 0u) << c.reason;
    }
}

TEST_F(ConnectionWatch, TheErrorPageOfAPlayPageGoesBackFromTheThirdFailureOnAndNotBefore) {
    // Before the third failure, even the error page is left alone.
    lose_server();
    window_->set_url("http://10.0.0.5/play/7");
    window_->set_error_page(true);
    pelorant::watch_step(app_, fails_);
    pelorant::watch_step(app_, fails_);
    EXPECT_EQ(scripts(), 0u);
    pelorant::watch_step(app_, fails_);
    EXPECT_EQ(window_->replaces(), std::vector<std::string>{lost_script});

    // The play page itself, loaded again, is left alone however long the server is silent.
    window_->set_error_page(false);
    // The count is now 4, past the threshold, yet the play page is still not replaced.
    pelorant::watch_step(app_, fails_);
    EXPECT_EQ(scripts(), 1u);
}

TEST_F(ConnectionWatch, CountsWhileTheWindowIsMissingOrItsUrlUnreadableAndSwitchesLater) {
    lose_server();
    // With no main window the count still grows, but nothing can be replaced.
    app_.remove_window("main");
    for (int i = 0; i < 3; ++i) pelorant::watch_step(app_, fails_);
    EXPECT_EQ(fails_, 3);

    app_.add_window("main", "http://10.0.0.5/aula");
    window_ = std::static_pointer_cast<fake::Window>(app_.window("main"));
    // With an unreadable URL the step still counts the failure but does not replace the page.
    window_->fail_url("no web view");
    pelorant::watch_step(app_, fails_);
    EXPECT_EQ(fails_, 4);
    EXPECT_EQ(scripts(), 0u);

    // The page handed over to a server while the count was high: the next failure sends it back at once.
    window_->set_url("http://10.0.0.5/aula");
    // The count is already past the threshold, so this one failure sends the server page back at
    // once.
    pelorant::watch_step(app_, fails_);
    EXPECT_EQ(scripts(), 1u);
}

TEST(ConnectionWatchThread, ProbesAfterEveryPauseOnItsOwnThread) {
    // The thread runs for the life of the process, so its App must too.
    static auto* app = new fake::App;
    static loopback::RefusingPort* refusing = new loopback::RefusingPort;
    auto net = std::make_shared<pelorant::Net>();
    app->manage(net);
    net->set_local_base("pelorant://pelorant.invalid/");
    net->set_chosen_server(refusing->address());
    auto window = app->add_window("main", "http://10.0.0.5/aula");

    // A 10 ms pause makes the thread probe often, and the loop below waits up to 5 s (500 × 10 ms)
    // for the first replacement.
    ASSERT_TRUE(pelorant::start_connection_watch(*app, 10ms).ok());
    for (int i = 0; i < 500 && window->replaces().empty(); ++i) std::this_thread::sleep_for(10ms);
    // From here on the watch finds no chosen server and probes nothing.
    app->manage(std::make_shared<pelorant::Net>());
    ASSERT_FALSE(window->replaces().empty());
    // The first replacement is the lost page.
    EXPECT_EQ(window->replaces().front(), lost_script);
}

}  // namespace
