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
#include "tests/support/command_answer.hpp"
#include "tests/support/fake_shell.hpp"
#include "tests/support/program_data.hpp"
#include "tests/support/window_watchers.hpp"

namespace {

using shell::Json;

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

class ProtectTest : public testing::Test {
protected:
    ProtectTest() { app.manage(net); }

    // The outcome of a password check, with the time its answer took on the fake clock.
    std::pair<lib::Status, std::chrono::milliseconds> check(const std::optional<std::string>& password) {
        auto kept = std::make_shared<std::optional<lib::Status>>();
        const auto start = app.fake_tasks().now();
        pelorant::check_password(app.tasks(), password, [kept](lib::Status status) { *kept = std::move(status); });
        app.fake_tasks().settle();
        EXPECT_TRUE(kept->has_value()) << "every check answers";
        return {kept->value_or(lib::fail("no answer")), app.fake_tasks().now() - start};
    }

    // The three protected commands, each run until it has answered.
    std::optional<pelorant::CommandResult> quit(std::optional<std::string> password) {
        return fake::answer_of(app, [&](pelorant::CommandAnswer answer) {
            pelorant::quit_app(app, std::move(password), std::move(answer));
        });
    }
    std::optional<pelorant::CommandResult> toggle(std::shared_ptr<shell::Window> target,
                                                  std::optional<std::string> password) {
        return fake::answer_of(app, [&](pelorant::CommandAnswer answer) {
            pelorant::toggle_fullscreen(app, std::move(target), std::move(password), std::move(answer));
        });
    }
    std::optional<pelorant::CommandResult> change(std::optional<std::string> password) {
        return fake::answer_of(app, [&](pelorant::CommandAnswer answer) {
            pelorant::change_server(app, std::move(password), std::move(answer));
        });
    }

    fake::ProgramData program_data;
    fake::App app;
    std::shared_ptr<pelorant::Net> net = std::make_shared<pelorant::Net>();
    std::shared_ptr<fake::Window> window = app.add_window();
};

const Json wrong = Json("Clave incorrecta");
constexpr std::chrono::milliseconds no_wait{0};
constexpr std::chrono::seconds one_second{1};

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
        {std::string(1025, 'x'), std::string(1025, 'x'), false, "over 1,024 bytes even its own record refuses it"},
    };
    for (const auto& c : cases) {
        if (c.record_password) {
            program_data.lock_with(*c.record_password);
        } else {
            program_data.remove_kiosk_file();
        }
        auto [status, waited] = check(c.password);
        EXPECT_EQ(status.ok(), c.passes) << c.reason;
        if (!status) {
            EXPECT_EQ(status.error(), "Clave incorrecta") << c.reason;
        }
        // Every failure waits its second; a pass never does.
        EXPECT_EQ(waited, c.passes ? no_wait : one_second) << c.reason;
    }
}

TEST_F(ProtectTest, CheckPasswordFailsEveryPasswordOnADamagedRecord) {
    auto right = pelorant::hash_kiosk_password("5a17", "clave");
    for (auto& c : right) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    program_data.write_kiosk_file("5a17$" + right);
    EXPECT_FALSE(check("clave").first);
    program_data.write_kiosk_file("$");
    EXPECT_FALSE(check("").first);
}

TEST_F(ProtectTest, AWrongPasswordIsRefusedAtOnceWhenItsWaitCannotRun) {
    program_data.lock_with("clave");
    std::optional<lib::Status> kept;
    pelorant::check_password(app.tasks(), "mala", [&kept](lib::Status status) { kept = std::move(status); });
    app.fake_tasks().wait();
    EXPECT_FALSE(kept) << "the wait is pending";
    app.fake_tasks().drop_timers();
    ASSERT_TRUE(kept);
    EXPECT_FALSE(*kept);
    EXPECT_EQ(kept->error(), "Clave incorrecta");
}

// Each failure waits on its own, so failures at the same time do not add up.
TEST_F(ProtectTest, FailuresAtTheSameTimeEachWaitOneSecond) {
    program_data.lock_with("clave");
    const std::optional<std::string> passwords[] = {"mala", "otra", std::nullopt, "clave"};
    std::vector<std::optional<std::pair<bool, std::chrono::milliseconds>>> outcomes(std::size(passwords));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < std::size(passwords); ++i) {
        threads.emplace_back([&, i] {
            pelorant::check_password(app.tasks(), passwords[i], [&, i](lib::Status status) {
                outcomes[i] = std::make_pair(status.ok(), app.fake_tasks().now());
            });
        });
    }
    for (auto& thread : threads) thread.join();
    app.fake_tasks().settle();
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(outcomes[i], std::make_pair(false, std::chrono::milliseconds(one_second))) << i;
    }
    EXPECT_EQ(outcomes[3], std::make_pair(true, no_wait)) << "the right password does not wait";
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
    auto refused = quit("mala");
    ASSERT_TRUE(refused && !*refused);
    EXPECT_EQ(refused->error(), wrong);
    EXPECT_EQ(app.exit_code(), std::nullopt);

    auto quitted = quit("clave");
    ASSERT_TRUE(quitted && *quitted);
    EXPECT_EQ(**quitted, Json(nullptr));
    EXPECT_EQ(app.exit_code(), 0);
}

TEST_F(ProtectTest, QuitAppWithoutALockNeedsNoPassword) {
    auto quitted = quit(std::nullopt);
    ASSERT_TRUE(quitted && *quitted);
    EXPECT_EQ(app.exit_code(), 0);
}

TEST_F(ProtectTest, TheDispatcherAnswersARefusalAsAJsonString) {
    program_data.lock_with("clave");
    fake::RecordedReply recorded;
    dispatch_protected(app, "quit_app", "mala", recorded);
    app.fake_tasks().settle();
    EXPECT_EQ(recorded.get(), std::make_pair(false, std::string(R"("Clave incorrecta")")));
    EXPECT_EQ(app.exit_code(), std::nullopt);
}

TEST_F(ProtectTest, ToggleFullscreenSwitchesToTheOppositeEachTime) {
    program_data.lock_with("clave");
    ASSERT_TRUE(window->fullscreen()) << "the window starts full screen";
    for (bool expected : {false, true}) {
        auto toggled = toggle(window, "clave");
        ASSERT_TRUE(toggled && *toggled);
        EXPECT_EQ(**toggled, Json(nullptr));
        EXPECT_EQ(window->fullscreen(), expected);
    }
    auto refused = toggle(window, std::nullopt);
    ASSERT_TRUE(refused && !*refused);
    EXPECT_EQ(refused->error(), wrong);
    EXPECT_TRUE(window->fullscreen()) << "a refused toggle leaves the window alone";
}

// Its state cannot be read but it can be set.
class UnknownStateWindow : public fake::Window {
public:
    lib::Result<bool> is_fullscreen() const override { return lib::fail("no state"); }
};

TEST_F(ProtectTest, ToggleFullscreenTakesAnUnreadableStateAsNotFullScreen) {
    auto unknown = std::make_shared<UnknownStateWindow>();
    ASSERT_TRUE(unknown->set_fullscreen(false));
    auto toggled = toggle(unknown, std::nullopt);
    ASSERT_TRUE(toggled && *toggled);
    EXPECT_TRUE(unknown->fullscreen());
}

TEST_F(ProtectTest, ToggleFullscreenAnswersTheShellsFailureText) {
    window->fail_fullscreen("la ventana no responde");
    auto toggled = toggle(window, std::nullopt);
    ASSERT_TRUE(toggled && !*toggled);
    EXPECT_EQ(toggled->error(), Json("la ventana no responde"));
}

TEST_F(ProtectTest, ChangeServerOpensTheLocalScreenInChangeModeAsANewHistoryEntry) {
    net->set_local_base("pelorant://pelorant.invalid/");
    net->set_chosen_server("http://aula.local");
    program_data.lock_with("clave");

    auto refused = change("mala");
    ASSERT_TRUE(refused && !*refused);
    EXPECT_TRUE(window->scripts().empty()) << "a refused change loads nothing";

    auto changed = change("clave");
    ASSERT_TRUE(changed && *changed);
    EXPECT_EQ(**changed, Json(nullptr));
    EXPECT_EQ(window->scripts(),
              std::vector<std::string>{R"(location.assign("pelorant://pelorant.invalid/index.html?cambiar=1"))"});
    EXPECT_EQ(net->chosen_server(), "http://aula.local") << "the server stays allowed until another is chosen";
}

TEST_F(ProtectTest, ChangeServerWithoutALockIgnoresThePassword) {
    net->set_local_base("pelorant://pelorant.invalid/");
    auto changed = change("mala");
    ASSERT_TRUE(changed && *changed);
    EXPECT_EQ(window->scripts().size(), 1u);
}

TEST_F(ProtectTest, ChangeServerBeforeAnyLocalBaseAnswersNullAndDoesNothing) {
    auto changed = change(std::nullopt);
    ASSERT_TRUE(changed && *changed);
    EXPECT_EQ(**changed, Json(nullptr));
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
    ASSERT_TRUE(
        pelorant::setup_main_window(app, pelorant::client_window_settings(), fake::WindowWatchers().starters()));
    auto window = std::dynamic_pointer_cast<fake::Window>(app.window("main"));
    ASSERT_TRUE(window);
    program_data.lock_with("clave");
    EXPECT_TRUE(window->request_close());
    EXPECT_EQ(window->scripts(), std::vector<std::string>{ask_for_quit});
}

}  // namespace
