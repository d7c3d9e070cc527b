/*
 * Tests WebProcessRecovery, driven with explicit time points: on_event takes window events, due
 * gives the next deadline if there is one, and on_time acts once that deadline is reached. When
 * the web process ends, the start page is loaded into the main window at once. The load waits for
 * a timer 30 seconds later when that end is the third within a minute or comes soon after a slow
 * retry. An unresponsive process is ended 15 seconds after the first report, or 60 on a play page,
 * unless it answers or ends first. start_web_process_recovery connects a window's events and the
 * app's timers to it.
 */
#include "src/web_process_recovery.hpp"

#include <gtest/gtest.h>

#include "src/net.hpp"
#include "tests/support/fake_shell.hpp"

namespace {

using namespace std::chrono_literals;
using Kind = shell::WindowEvent::Kind;
using pelorant::WebProcessRecovery;

// As at start-up: the connection is not lost, so the local screen says nothing of it.
const std::string start_page = "index.html";

// The recovery on a fake clock: `at(s)` is `s` seconds after an arbitrary start.
class Recovery : public ::testing::Test {
protected:
    void SetUp() override {
        app_.manage(net_);
        net_->set_local_base("pelorant://pelorant.invalid/");
        window_ = app_.add_window("main", "http://10.0.0.5/aula");
    }
    // The time lies 1000 hours past the clock's zero, and fractional seconds are converted to the
    // clock's own duration.
    static WebProcessRecovery::Clock::time_point at(double seconds) {
        return WebProcessRecovery::Clock::time_point{} + 1000h +
               std::chrono::duration_cast<WebProcessRecovery::Clock::duration>(std::chrono::duration<double>(seconds));
    }
    void died(double seconds) { recovery_.on_event(Kind::WebProcessEnded, at(seconds)); }
    std::size_t loads() const { return window_->loads().size(); }

    fake::App app_;
    std::shared_ptr<pelorant::Net> net_ = std::make_shared<pelorant::Net>();
    std::shared_ptr<fake::Window> window_;
    // Built before SetUp adds the window, so it looks for the main window when an event arrives,
    // not when it is built.
    WebProcessRecovery recovery_{app_, "index.html"};
};

TEST_F(Recovery, AnEndedWebProcessBringsTheLocalScreenBackAtOnceAsAtStartUp) {
    died(0);
    // The start page is loaded as given, not the lost page, and no script runs and no timer is
    // set.
    EXPECT_EQ(window_->loads(), std::vector<std::string>{start_page});
    EXPECT_FALSE(recovery_.due());
    EXPECT_TRUE(window_->scripts().empty());
}

TEST(RecoveryBeforeAnyServer, LoadsTheStartPageWhileTheLocalScreensBaseIsUnknown) {
    fake::App app;
    app.manage(std::make_shared<pelorant::Net>());
    auto window = app.add_window("main");
    WebProcessRecovery recovery(app, "index.html");
    // No local base is set, yet the start page is still loaded as given.
    recovery.on_event(Kind::WebProcessEnded, WebProcessRecovery::Clock::now());
    EXPECT_EQ(window->loads(), std::vector<std::string>{"index.html"});
}

TEST_F(Recovery, WithoutAMainWindowNothingHappens) {
    app_.remove_window("main");
    // With no main window, nothing is loaded.
    died(0);
    EXPECT_EQ(loads(), 0u);
}

TEST_F(Recovery, FromTheThirdDeathWithinAMinuteOnlyTheSlowTimerBringsItBack) {
    died(0);
    died(10);
    EXPECT_EQ(loads(), 2u);
    // The third end within a minute waits: its timer is due 30 s later, at 50.
    died(20);
    EXPECT_EQ(loads(), 2u);
    ASSERT_TRUE(recovery_.due());
    EXPECT_EQ(*recovery_.due(), at(50));
    recovery_.on_time(at(49));
    EXPECT_EQ(loads(), 2u);
    recovery_.on_time(at(50));
    EXPECT_EQ(loads(), 3u);
    EXPECT_FALSE(recovery_.due());

    // Dying again soon after each slow retry keeps it slow, even with fewer than three deaths in the last minute.
    std::size_t expected = 3;
    // Each end comes one second after the previous slow retry (50, 81, 112), so it waits 30 s
    // again, though only two ends lie within the last minute.
    for (double death : {51.0, 82.0, 113.0}) {
        died(death);
        EXPECT_EQ(loads(), expected) << death;
        EXPECT_EQ(*recovery_.due(), at(death + 30)) << death;
        recovery_.on_time(at(death + 30));
        EXPECT_EQ(loads(), ++expected) << death;
    }

    // A process that then lives for over a minute is brought back at once when it dies.
    died(200);
    EXPECT_EQ(loads(), 7u);
    EXPECT_FALSE(recovery_.due());
}

TEST_F(Recovery, DeathsMoreThanAMinuteApartAreEachBroughtBackAtOnce) {
    // The ends are 40 s apart, so no single minute holds three of them.
    for (double death : {0.0, 40.0, 80.0, 120.0, 160.0}) died(death);
    EXPECT_EQ(loads(), 5u);
    EXPECT_FALSE(recovery_.due());
}

TEST_F(Recovery, AWebProcessUnresponsiveFor15SecondsIsEndedAndItsEndBringsTheWindowBack) {
    recovery_.on_event(Kind::WebProcessUnresponsive, at(0));
    recovery_.on_event(Kind::WebProcessUnresponsive, at(5));  // the first report counts
    // The deadline counts from the first report: 0 + 15.
    EXPECT_EQ(*recovery_.due(), at(15));
    recovery_.on_time(at(14.9));
    EXPECT_EQ(window_->web_process_ends(), 0);
    recovery_.on_time(at(15));
    EXPECT_EQ(window_->web_process_ends(), 1);
    // Ending the process loads nothing itself; the load waits for the WebProcessEnded that
    // follows.
    EXPECT_EQ(loads(), 0u);
    EXPECT_FALSE(recovery_.due());

    died(15.1);
    EXPECT_EQ(window_->loads(), std::vector<std::string>{start_page});
    recovery_.on_time(at(40));
    // The deadline was cleared, so a later tick ends nothing more.
    EXPECT_EQ(window_->web_process_ends(), 1);
}

TEST_F(Recovery, APlayPageMayStayUnresponsiveFor60Seconds) {
    struct Case {
        const char* url;
        double bound;
        const char* reason;
    } const cases[] = {
        {"http://10.0.0.5/play/juego", 60, "a game"},
        {"http://10.0.0.5/play", 15, "exactly /play is no play page"},
        {"http://10.0.0.5/Play/juego", 15, "the prefix is case-sensitive"},
        {"pelorant://pelorant.invalid/play/x", 15, "the local screen is no play page"},
    };
    // Each case builds its own app with no Net, so only the URL decides the bound.
    for (const auto& c : cases) {
        fake::App app;
        auto window = app.add_window("main", c.url);
        WebProcessRecovery recovery(app, "index.html");
        recovery.on_event(Kind::WebProcessUnresponsive, at(0));
        EXPECT_EQ(recovery.due(), at(c.bound)) << c.reason;
        recovery.on_time(at(c.bound - 0.1));
        EXPECT_EQ(window->web_process_ends(), 0) << c.reason;
        recovery.on_time(at(c.bound));
        EXPECT_EQ(window->web_process_ends(), 1) << c.reason;
    }
}

TEST_F(Recovery, AWebProcessThatAnswersAgainOrDiesInTimeIsNotEnded) {
    struct Case {
        const char* reason;
        Kind then;
    } const cases[] = {
        {"responsive again", Kind::WebProcessResponsive},
        {"ended by itself", Kind::WebProcessEnded},
    };
    for (const auto& c : cases) {
        fake::App app;
        auto window = app.add_window("main");
        WebProcessRecovery recovery(app, "index.html");
        recovery.on_event(Kind::WebProcessUnresponsive, at(0));
        // Either event at 10 s, before the 15 s deadline, clears that deadline.
        recovery.on_event(c.then, at(10));
        EXPECT_FALSE(recovery.due()) << c.reason;
        recovery.on_time(at(15));
        EXPECT_EQ(window->web_process_ends(), 0) << c.reason;
    }
}

TEST_F(Recovery, OtherWindowEventsChangeNothing) {
    // None of these kinds sets a deadline or loads a page.
    for (Kind kind : {Kind::CloseRequested, Kind::Destroyed, Kind::Focused, Kind::Unfocused}) {
        recovery_.on_event(kind, at(0));
    }
    EXPECT_FALSE(recovery_.due());
    EXPECT_EQ(loads(), 0u);
}

TEST(StartWebProcessRecovery, TheWindowsEventsReachIt) {
    auto app = std::make_unique<fake::App>();
    auto net = std::make_shared<pelorant::Net>();
    app->manage(net);
    net->set_local_base("pelorant://pelorant.invalid/");
    auto window = app->add_window("main", "http://10.0.0.5/aula");
    // Events emitted on the window reach the recovery without any direct call to on_event.
    ASSERT_TRUE(pelorant::start_web_process_recovery(*app, *window, "index.html"));

    window->emit(Kind::WebProcessEnded);
    EXPECT_EQ(window->loads(), std::vector<std::string>{start_page});
    // The third death within a minute waits for the slow timer.
    window->emit(Kind::WebProcessEnded);
    // Three ends in quick succession, so the third is held back for the slow timer.
    window->emit(Kind::WebProcessEnded);
    EXPECT_EQ(window->loads().size(), 2u);
    // Its timer is set.
    EXPECT_EQ(app->fake_tasks().pending_timers(), 1);
}

}  // namespace
