#include "src/protect.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "src/commands.hpp"
#include "src/dispatcher.hpp"
#include "src/kiosk.hpp"
#include "src/main_window.hpp"
#include "src/net.hpp"
#include "tests/support/fake_shell.hpp"
#include "tests/support/program_data.hpp"

namespace {

using shell::Json;

// Runs command tasks at once and counts the waits it is asked for without running them, so that a failed
// check answers without the real second. A wait that never runs must not change the answer.
class NoWaitTasks : public shell::Tasks {
public:
    void spawn(std::function<void()> task) override { task(); }
    void spawn_blocking(std::function<void()>) override { ++waits; }
    std::atomic<int> waits{0};
};

class NoWaitApp : public fake::App {
public:
    shell::Tasks& tasks() override { return no_wait; }
    NoWaitTasks no_wait;
};

class ProtectTest : public testing::Test {
protected:
    ProtectTest() { app.manage(net); }

    fake::ProgramData program_data;
    NoWaitApp app;
    std::shared_ptr<pelorant::Net> net = std::make_shared<pelorant::Net>();
    std::shared_ptr<fake::Window> window = app.add_window();
};

const Json wrong = Json("Clave incorrecta");

TEST_F(ProtectTest, CheckPasswordPassesOnlyWithoutALockOrWithTheRightPassword) {
    struct Case {
        std::optional<std::string> record_password;  // nothing: no kiosk file
        std::optional<std::string> password;
        bool passes;
        const char* reason;
    } const cases[] = {
        {std::nullopt, std::nullopt, true, "lock off, no password"},
        {std::nullopt, "cualquiera", true, "lock off, any password"},
        {"clave", "clave", true, "right password"},
        {"clave", "mala", false, "wrong password"},
        {"clave", std::nullopt, false, "lock on, no password"},
        {"clave", "", false, "lock on, empty password"},
        {"clave", " clave", false, "passwords are not trimmed"},
        {" clave ", " clave ", true, "spaces belong to the password"},
    };
    for (const auto& c : cases) {
        if (c.record_password) {
            program_data.lock_with(*c.record_password);
        } else {
            program_data.remove_kiosk_file();
        }
        app.no_wait.waits = 0;
        auto status = pelorant::check_password(app.tasks(), c.password);
        EXPECT_EQ(status.ok(), c.passes) << c.reason;
        if (!status) {
            EXPECT_EQ(status.error(), "Clave incorrecta") << c.reason;
        }
        // Every failure asks for the wait on the pool for blocking work; a pass never does.
        EXPECT_EQ(app.no_wait.waits, c.passes ? 0 : 1) << c.reason;
    }
}

TEST_F(ProtectTest, CheckPasswordFailsEveryPasswordOnADamagedRecord) {
    auto right = pelorant::hash_kiosk_password("5a17", "clave");
    for (auto& c : right) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    program_data.write_kiosk_file("5a17$" + right);
    EXPECT_FALSE(pelorant::check_password(app.tasks(), "clave"));
    program_data.write_kiosk_file("$");
    EXPECT_FALSE(pelorant::check_password(app.tasks(), ""));
}

// Real time, generous margins: each failure waits on its own, so two at once do not add up.
TEST(CheckPassword, FailuresAtTheSameTimeEachWaitAboutOneSecond) {
    fake::ProgramData program_data;
    program_data.lock_with("clave");
    fake::App app;
    const std::optional<std::string> passwords[] = {"mala", "otra", std::nullopt, "clave"};
    std::vector<double> seconds(std::size(passwords));
    std::vector<bool> passed(std::size(passwords));
    std::vector<std::thread> threads;
    auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < std::size(passwords); ++i) {
        threads.emplace_back([&, i] {
            passed[i] = pelorant::check_password(app.tasks(), passwords[i]).ok();
            seconds[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
    }
    for (auto& thread : threads) thread.join();
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(passed[i]) << i;
        EXPECT_GE(seconds[i], 0.9) << i;
        EXPECT_LT(seconds[i], 1.9) << i;
    }
    EXPECT_TRUE(passed[3]);
    EXPECT_LT(seconds[3], 0.9) << "the right password does not wait";
}

// Hands the dispatcher a protected command from a server page, as the access check admits it.
void dispatch_protected(fake::App& app, const std::string& command, Json password,
                        const fake::RecordedReply& recorded) {
    pelorant::AdmittedCall call{command,
                                Json{{"password", std::move(password)}},
                                false,
                                pelorant::Caller{"http://aula.local/", "main", "main"},
                                recorded.reply(),
                                std::nullopt};
    ASSERT_TRUE(pelorant::dispatch_command(app, std::move(call)));
}

// The fake clock stands still until the test moves it, so a wait can only end then; a wait that held a thread
// would instead have answered by the time the runtime has nothing left to run.
TEST(PasswordWait, ARightPasswordAnswersWhileHundredsOfWrongOnesWait) {
    fake::ProgramData program_data;
    program_data.lock_with("clave");
    fake::App app;
    auto window = app.add_window();
    // Most send no password, which costs no hash; the wait is the same.
    std::vector<fake::RecordedReply> wrong(300);
    for (std::size_t i = 0; i < wrong.size(); ++i) {
        dispatch_protected(app, "toggle_fullscreen", i % 50 == 0 ? Json("mala") : Json(nullptr), wrong[i]);
    }
    fake::RecordedReply right;
    dispatch_protected(app, "toggle_fullscreen", "clave", right);
    app.fake_tasks().wait();

    EXPECT_EQ(right.get(), std::make_pair(true, std::string("null")));
    EXPECT_FALSE(window->fullscreen());
    auto answered = [&] {
        return std::count_if(wrong.begin(), wrong.end(), [](const auto& recorded) { return recorded.answers() > 0; });
    };
    EXPECT_EQ(answered(), 0) << "no wrong password answers before its second has passed";

    app.fake_tasks().advance(std::chrono::milliseconds(999));
    app.fake_tasks().wait();
    EXPECT_EQ(answered(), 0);
    app.fake_tasks().advance(std::chrono::milliseconds(1));
    app.fake_tasks().wait();
    for (const auto& recorded : wrong) {
        EXPECT_EQ(recorded.get(), std::make_pair(false, std::string(R"("Clave incorrecta")")));
    }
    EXPECT_FALSE(window->fullscreen()) << "only the right password toggled";
}

TEST_F(ProtectTest, QuitAppExitsWithZeroOnlyAfterAPassedCheck) {
    program_data.lock_with("clave");
    auto refused = pelorant::quit_app(app, "mala");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), wrong);
    EXPECT_EQ(app.exit_code(), std::nullopt);

    auto quit = pelorant::quit_app(app, "clave");
    ASSERT_TRUE(quit);
    EXPECT_EQ(*quit, Json(nullptr));
    EXPECT_EQ(app.exit_code(), 0);
}

TEST_F(ProtectTest, QuitAppWithoutALockNeedsNoPassword) {
    auto quit = pelorant::quit_app(app, std::nullopt);
    ASSERT_TRUE(quit);
    EXPECT_EQ(app.exit_code(), 0);
}

TEST_F(ProtectTest, TheDispatcherAnswersARefusalAsAJsonString) {
    program_data.lock_with("clave");
    fake::RecordedReply recorded;
    pelorant::Caller caller{"http://aula.local/", "main", "main"};
    pelorant::AdmittedCall call{"quit_app", Json{{"password", "mala"}}, false, caller, recorded.reply(), std::nullopt};
    ASSERT_TRUE(pelorant::dispatch_command(app, std::move(call)));
    EXPECT_EQ(recorded.get(), std::make_pair(false, std::string(R"("Clave incorrecta")")));
    EXPECT_EQ(app.exit_code(), std::nullopt);
}

TEST_F(ProtectTest, ToggleFullscreenSwitchesToTheOppositeEachTime) {
    program_data.lock_with("clave");
    ASSERT_TRUE(window->fullscreen()) << "the window starts full screen";
    for (bool expected : {false, true}) {
        auto toggled = pelorant::toggle_fullscreen(app, *window, "clave");
        ASSERT_TRUE(toggled);
        EXPECT_EQ(*toggled, Json(nullptr));
        EXPECT_EQ(window->fullscreen(), expected);
    }
    auto refused = pelorant::toggle_fullscreen(app, *window, std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), wrong);
    EXPECT_TRUE(window->fullscreen()) << "a refused toggle leaves the window alone";
}

// Its state cannot be read but it can be set.
class UnknownStateWindow : public fake::Window {
public:
    lib::Result<bool> is_fullscreen() const override { return lib::fail("no state"); }
};

TEST_F(ProtectTest, ToggleFullscreenTakesAnUnreadableStateAsNotFullScreen) {
    UnknownStateWindow unknown;
    ASSERT_TRUE(unknown.set_fullscreen(false));
    ASSERT_TRUE(pelorant::toggle_fullscreen(app, unknown, std::nullopt));
    EXPECT_TRUE(unknown.fullscreen());
}

TEST_F(ProtectTest, ToggleFullscreenAnswersTheShellsFailureText) {
    window->fail_fullscreen("la ventana no responde");
    auto toggled = pelorant::toggle_fullscreen(app, *window, std::nullopt);
    ASSERT_FALSE(toggled);
    EXPECT_EQ(toggled.error(), Json("la ventana no responde"));
}

TEST_F(ProtectTest, ChangeServerOpensTheLocalScreenInChangeModeAsANewHistoryEntry) {
    net->set_local_base("pelorant://pelorant.invalid/");
    net->set_chosen_server("http://aula.local");
    program_data.lock_with("clave");

    ASSERT_FALSE(pelorant::change_server(app, "mala"));
    EXPECT_TRUE(window->scripts().empty()) << "a refused change loads nothing";

    auto changed = pelorant::change_server(app, "clave");
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed, Json(nullptr));
    EXPECT_EQ(window->scripts(),
              std::vector<std::string>{R"(location.assign("pelorant://pelorant.invalid/index.html?cambiar=1"))"});
    EXPECT_EQ(net->chosen_server(), "http://aula.local") << "the server stays allowed until another is chosen";
}

TEST_F(ProtectTest, ChangeServerWithoutALockIgnoresThePassword) {
    net->set_local_base("pelorant://pelorant.invalid/");
    ASSERT_TRUE(pelorant::change_server(app, "mala"));
    EXPECT_EQ(window->scripts().size(), 1u);
}

TEST_F(ProtectTest, ChangeServerBeforeAnyLocalBaseAnswersNullAndDoesNothing) {
    auto changed = pelorant::change_server(app, std::nullopt);
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed, Json(nullptr));
    EXPECT_TRUE(window->scripts().empty());
}

const std::string ask_for_quit = "window.__pelorantAsk && window.__pelorantAsk('quit_app')";

TEST_F(ProtectTest, CloseGuardReadsTheRecordAtEveryCloseRequest) {
    ASSERT_EQ(ask_for_quit.size(), 56u);
    ASSERT_TRUE(
        window->on_window_event([this](shell::WindowEvent& event) { pelorant::guard_window_close(*window, event); }));

    EXPECT_FALSE(window->request_close()) << "without a record the window closes";
    EXPECT_TRUE(window->scripts().empty());

    program_data.lock_with("clave");
    EXPECT_TRUE(window->request_close());
    EXPECT_TRUE(window->request_close()) << "the guard keeps no memory of earlier requests";
    EXPECT_EQ(window->scripts(), (std::vector<std::string>{ask_for_quit, ask_for_quit}));

    program_data.remove_kiosk_file();
    EXPECT_FALSE(window->request_close()) << "a removed record lets the next request through";
    EXPECT_EQ(window->scripts().size(), 2u);
}

TEST_F(ProtectTest, CloseGuardLeavesOtherEventsAlone) {
    program_data.lock_with("clave");
    for (auto kind : {shell::WindowEvent::Kind::Focused, shell::WindowEvent::Kind::Destroyed}) {
        shell::WindowEvent event{kind, nullptr};
        pelorant::guard_window_close(*window, event);
    }
    EXPECT_TRUE(window->scripts().empty());
}

TEST(CloseGuard, IsAttachedToTheMainWindowBySetUp) {
    fake::ProgramData program_data;
    fake::App app;
    app.manage(std::make_shared<pelorant::Net>());
    ASSERT_TRUE(pelorant::setup_main_window(app, pelorant::client_window_settings()));
    auto window = std::dynamic_pointer_cast<fake::Window>(app.window("main"));
    ASSERT_TRUE(window);
    program_data.lock_with("clave");
    EXPECT_TRUE(window->request_close());
    EXPECT_EQ(window->scripts(), std::vector<std::string>{ask_for_quit});
}

}  // namespace
