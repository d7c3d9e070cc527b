/*
 * Tests the password lock that guards quitting, leaving full screen and changing server: the
 * typed-password check, the throttle that lengthens waits for repeated wrong passwords, the three
 * commands a page can call, the prompt opened by ask_teacher, the shortcut keys and the window
 * guard. ProtectTest gives each test a fake::App that manages one Net and one PasswordThrottle and
 * has one window, while program_data writes or removes the kiosk record that turns the lock on or
 * off. Answers arrive through tasks on the app's fake clock, which moves only when a test calls
 * settle, wait or advance, so each wait can be measured to the millisecond.
 */
#include "src/protect.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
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
using namespace std::chrono_literals;

// Hands the dispatcher a protected command from a server page, as the access check admits it.
void dispatch_protected(fake::App& app, const std::string& command, Json password,
                        const fake::RecordedReply& recorded) {
    // The password goes in as one member of a JSON argument object, so any Json value can be
    // tried. The caller is an http page in window "main", which is the kind of origin whose
    // guesses the lock must refuse.
    pelorant::AdmittedCall call{command,
                                Json{{"password", std::move(password)}}.dump(),
                                false,
                                pelorant::Caller{"http://aula.local/", "main", "main"},
                                recorded.reply(),
                                std::nullopt};
    // dispatch_command only accepts the call here; the answer reaches recorded later. ASSERT_TRUE
    // in a void helper ends only this helper, not the calling test.
    ASSERT_TRUE(pelorant::dispatch_command(app, std::move(call)));
}

class ProtectTest : public testing::Test {
protected:
    // Both objects are registered as app state, so the code under test and the test share them: a
    // local base set on net, or counts kept in throttle, are exactly what the commands see.
    ProtectTest() {
        app.manage(net);
        app.manage(throttle);
    }

    // The outcome of a check of a typed password, with the time its answer took on the fake clock.
    std::pair<lib::Status, std::chrono::milliseconds> check(const std::string& typed) {
        // The callback owns its target through the shared pointer, so it stays valid even if the
        // task holding the callback outlives this call.
        auto kept = std::make_shared<std::optional<lib::Status>>();
        // waited is measured from here on the fake clock. A pass should measure 0ms and a plain
        // refusal 1000ms.
        const auto start = app.fake_tasks().now();
        pelorant::check_typed_password(app, typed, [kept](lib::Status status) { *kept = std::move(status); });
        // settle runs every pending task and moves the clock past each timer, so all of the
        // check's wait has passed when it returns.
        app.fake_tasks().settle();
        EXPECT_TRUE(kept->has_value()) << "every check answers";
        // If the callback never ran, value_or turns that into a failing status, and the test fails
        // instead of reading an empty optional.
        return {kept->value_or(lib::fail("no answer")), app.fake_tasks().now() - start};
    }

    // The three protected commands as a page invokes them, each run until it has answered.
    std::optional<pelorant::CommandResult> quit(std::optional<std::string> password) {
        // The outer optional is empty when the command never answered. Otherwise it holds either a
        // Json value or an error, and tests read it as `r && *r` for success and `r && !*r` for
        // refusal.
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

    // Types into the open prompt and submits; the fake clock is moved on past every wait.
    void submit(const std::string& typed) {
        // Unlike check, this does not measure the wait. settle still lets the throttle's wait end,
        // so the prompt's message can be read straight after.
        window->submit_prompt(typed);
        app.fake_tasks().settle();
    }

    // Members are built in declaration order, so program_data exists before app and is destroyed
    // after it.
    fake::ProgramData program_data;
    fake::App app;
    std::shared_ptr<pelorant::Net> net = std::make_shared<pelorant::Net>();
    std::shared_ptr<pelorant::PasswordThrottle> throttle = std::make_shared<pelorant::PasswordThrottle>();
    // The commands, the prompt and the guard all act on this window. The other tests show that it
    // starts in full screen.
    std::shared_ptr<fake::Window> window = app.add_window();
};

// This is the error Json that every refused page command carries, compared whole against the
// result's error.
const Json wrong = Json("Clave incorrecta");

TEST_F(ProtectTest, ATypedPasswordPassesOnlyWithoutALockOrWhenItIsTheTeachers) {
    struct Case {
        std::optional<std::string> record_password;  // nothing: no kiosk file
        std::string typed;
        bool passes;
        const char* reason;
    } const cases[] = {
        {std::nullopt, "", true, "lock off, nothing typed"},
        {std::nullopt, "cualquiera", true, "lock off, anything typed"},
        {"clave", "clave", true, "right password"},
        {"clave", "mala", false, "wrong password"},
        {"clave", "", false, "lock on, nothing typed"},
        {"clave", " clave", false, "passwords are not trimmed"},
        {" clave ", " clave ", true, "spaces belong to the password"},
        {std::string(1025, 'x'), std::string(1025, 'x'), false, "over 1,024 bytes even its own record refuses it"},
    };
    // Each case rewrites or removes the record, but the throttle and the clock carry over between
    // cases. That is why the four failures together never reach the sixth wrong password in a
    // minute.
    for (const auto& c : cases) {
        if (c.record_password) {
            // In the last case, lock_with stores a 1,025-byte password. Typing the same bytes
            // still fails, because the length is refused before any match is tried.
            program_data.lock_with(*c.record_password);
        } else {
            program_data.remove_kiosk_file();
        }
        auto [status, waited] = check(c.typed);
        EXPECT_EQ(status.ok(), c.passes) << c.reason;
        // Only a failing status has an error to read. A pass is checked by ok() alone.
        if (!status) {
            EXPECT_EQ(status.error(), "Clave incorrecta") << c.reason;
        }
        // Four failures in all: each waits its second; a pass never does.
        EXPECT_EQ(waited, c.passes ? 0ms : 1000ms) << c.reason;
    }
}

TEST_F(ProtectTest, ATypedPasswordFailsOnADamagedRecord) {
    // This builds the real digest of "clave" with salt "5a17", then writes it in capitals. A check
    // against that record fails, so the stored hash is compared exactly as written.
    auto right = pelorant::hash_kiosk_password("5a17", "clave");
    for (auto& c : right) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    program_data.write_kiosk_file("5a17$" + right);
    EXPECT_FALSE(check("clave").first);
    // A record that is only the separator has an empty salt and an empty hash. It refuses even an
    // empty typed password.
    program_data.write_kiosk_file("$");
    EXPECT_FALSE(check("").first);
}

TEST_F(ProtectTest, AWrongPasswordIsRefusedAtOnceWhenItsWaitCannotRun) {
    program_data.lock_with("clave");
    std::optional<lib::Status> kept;
    pelorant::check_typed_password(app, "mala", [&kept](lib::Status status) { kept = std::move(status); });
    // wait runs the tasks that are ready without moving the clock. The refusal's one-second timer
    // is therefore still pending.
    app.fake_tasks().wait();
    EXPECT_FALSE(kept) << "the wait is pending";
    // Dropping the pending timers still makes the check answer, with the usual refusal, instead of
    // leaving its callback never called.
    app.fake_tasks().drop_timers();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->error(), "Clave incorrecta");
}

TEST(PasswordThrottle, FromTheSixthWrongPasswordInAMinuteEachWaitsTwiceAsLongUpToThirtySeconds) {
    pelorant::PasswordThrottle throttle;
    const auto start = pelorant::PasswordThrottle::Clock::time_point{} + 1h;
    std::vector<std::chrono::milliseconds> waits;
    for (int i = 0; i < 11; ++i) waits.push_back(throttle.count_wrong(start + std::chrono::seconds(i)));
    // Worked numbers: eleven wrong passwords one second apart. The first five wait 1s, then the
    // waits double to 2s, 4s, 8s and 16s, and the next doubling (32s) is capped at 30s for the
    // tenth and eleventh.
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{1s, 1s, 1s, 1s, 1s, 2s, 4s, 8s, 16s, 30s, 30s}));
    // A minute after the first ten, only the eleventh is still counted with the new one.
    EXPECT_EQ(throttle.count_wrong(start + 69s), 1s);
    // At 69s only the one counted at 10s is still inside the minute, so with the new one there are
    // two. At 70s the 10s entry is exactly a minute old and drops out, leaving 69s and 70s: two
    // again, so the wait is one second.
    EXPECT_EQ(throttle.count_wrong(start + 70s), 1s);
    EXPECT_EQ(throttle.count_wrong(start + 10min), 1s) << "the count starts anew";
}

TEST(PasswordThrottle, AWrongPasswordExactlyAMinuteAfterAnotherNoLongerCountsWithIt) {
    pelorant::PasswordThrottle throttle;
    const auto start = pelorant::PasswordThrottle::Clock::time_point{} + 1h;
    // Five wrong passwords, at 0s to 4s.
    for (int i = 0; i < 5; ++i) throttle.count_wrong(start + std::chrono::seconds(i));
    EXPECT_EQ(throttle.count_wrong(start + 5s), 2s) << "the sixth in a minute";
    // The first has left the minute: this one is the sixth again, not the seventh.
    EXPECT_EQ(throttle.count_wrong(start + 60s), 2s);
}

// A page never holds the teacher's password: only the client's own prompt does.
TEST_F(ProtectTest, WithTheLockOnAPageCallNeverPassesNotEvenWithTheRightPassword) {
    program_data.lock_with("clave");
    const auto start = app.fake_tasks().now();
    // Even the right password fails here, because a page's call never takes a password typed by
    // the page.
    auto refused = quit("clave");
    ASSERT_TRUE(refused && !*refused);
    EXPECT_EQ(refused->error(), wrong);
    EXPECT_EQ(app.fake_tasks().now() - start, 1000ms) << "after the usual wait";
    EXPECT_EQ(app.exit_code(), std::nullopt);
    EXPECT_FALSE(window->prompt_open()) << "a page's guess asks for no prompt";

    auto toggled = toggle(window, "clave");
    ASSERT_TRUE(toggled && !*toggled);
    EXPECT_TRUE(window->fullscreen());
    // A local base is set so that the refused change cannot be put down to a missing base. Without
    // one, a change loads nothing even when allowed.
    net->set_local_base("pelorant://pelorant.invalid/");
    auto changed = change("clave");
    ASSERT_TRUE(changed && !*changed);
    EXPECT_TRUE(window->loads().empty());
}

// The exit bar and the local screen's button send no password: that asks for the teacher.
TEST_F(ProtectTest, WithTheLockOnAPageCallWithoutAPasswordOpensThePromptAndFails) {
    program_data.lock_with("clave");
    // Without a password, the refusal comes back at once and the teacher's prompt is left open.
    auto refused = quit(std::nullopt);
    ASSERT_TRUE(refused && !*refused);
    EXPECT_EQ(refused->error(), wrong);
    EXPECT_TRUE(window->prompt_open());
    EXPECT_EQ(app.exit_code(), std::nullopt);

    // A wrong password typed into the prompt keeps it open and shows the refusal text. It also
    // counts in the throttle.
    submit("mala");
    EXPECT_TRUE(window->prompt_open());
    EXPECT_EQ(window->prompt_message(), "Clave incorrecta");
    submit("clave");
    EXPECT_FALSE(window->prompt_open());
    EXPECT_EQ(app.exit_code(), 0);
}

TEST_F(ProtectTest, WithTheLockOffAPageCallRunsWhateverThePassword) {
    // No lock_with has been called, so there is no kiosk record and the lock is off.
    net->set_local_base("pelorant://pelorant.invalid/");
    auto toggled = toggle(window, "mala");
    ASSERT_TRUE(toggled && *toggled);
    // A toggle that succeeds answers with Json null.
    EXPECT_EQ(**toggled, Json(nullptr));
    EXPECT_FALSE(window->fullscreen());
    auto changed = change(std::nullopt);
    ASSERT_TRUE(changed && *changed);
    // The change loads index.html with cambiar=1 under the local base set above.
    EXPECT_EQ(window->loads(), std::vector<std::string>{"pelorant://pelorant.invalid/index.html?cambiar=1"});
    auto quitted = quit(std::nullopt);
    ASSERT_TRUE(quitted && *quitted);
    EXPECT_EQ(app.exit_code(), 0);
    EXPECT_EQ(window->prompts_opened(), 0);
}

// A page's guesses are refused after the plain second however many come, and never slow the teacher: only
// passwords typed into the prompt count in the throttle. The fake clock stands still until the test moves it.
TEST_F(ProtectTest, APagesGuessesNeverSlowTheTeachersPrompt) {
    program_data.lock_with("clave");
    // Three hundred guesses is far past the throttle's five. If they were counted, their waits
    // would climb to 30s, so all of them answering at exactly one second shows they are not
    // counted.
    std::vector<fake::RecordedReply> guesses(300);
    for (std::size_t i = 0; i < guesses.size(); ++i) {
        // Each guess is a different password, so no two calls are the same.
        dispatch_protected(app, "toggle_fullscreen", Json("clave" + std::to_string(i)), guesses[i]);
    }
    // This starts every guess's one-second timer at the same fake instant.
    app.fake_tasks().wait();
    auto answered = [&] {
        return std::count_if(guesses.begin(), guesses.end(), [](const auto& recorded) { return recorded.answers(); });
    };
    app.fake_tasks().advance(999ms);
    app.fake_tasks().wait();
    EXPECT_EQ(answered(), 0) << "no guess answers before its second";
    app.fake_tasks().advance(1ms);
    app.fake_tasks().wait();
    EXPECT_EQ(answered(), 300) << "each waits its second, none longer";
    for (const auto& recorded : guesses) {
        // get() gives the ok flag and the reply's JSON text, so the error is the quoted string.
        EXPECT_EQ(recorded.get(), std::make_pair(false, std::string(R"("Clave incorrecta")")));
    }

    // The prompt is opened directly, with no page involved.
    pelorant::ask_teacher(app, pelorant::ProtectedAction::Fullscreen);
    window->submit_prompt("mala");
    app.fake_tasks().wait();
    // The typo's timer is moved exactly one second. After three hundred page guesses, this shows
    // that the prompt's throttle count still starts from nothing.
    app.fake_tasks().advance(1s);
    app.fake_tasks().wait();
    EXPECT_EQ(window->prompt_message(), "Clave incorrecta") << "the teacher's typo waits the plain second";
    // A right password needs no timer, so wait alone lets it act.
    window->submit_prompt("clave");
    app.fake_tasks().wait();
    EXPECT_FALSE(window->prompt_open());
    EXPECT_FALSE(window->fullscreen()) << "only the teacher's password left full screen";
}

// The teacher's own wrong passwords still slow down from the sixth in a minute.
TEST_F(ProtectTest, WrongPasswordsTypedIntoThePromptCountInTheThrottle) {
    program_data.lock_with("clave");
    std::vector<std::chrono::milliseconds> waits;
    // check settles each refusal, so the clock moves 1+1+1+1+1+2 seconds before the seventh. All
    // seven stay inside one minute, so the sixth waits 2s and the seventh 4s.
    for (int i = 0; i < 7; ++i) waits.push_back(check("mala").second);
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{1s, 1s, 1s, 1s, 1s, 2s, 4s}));
}

TEST_F(ProtectTest, ThePromptTogglesFullScreenEachTimeAndShowsTheShellsFailure) {
    program_data.lock_with("clave");
    // The window starts in full screen, so the first right password leaves it and the second
    // brings it back.
    for (bool expected : {false, true}) {
        pelorant::ask_teacher(app, pelorant::ProtectedAction::Fullscreen);
        submit("clave");
        EXPECT_EQ(window->fullscreen(), expected);
        EXPECT_FALSE(window->prompt_open());
    }
    // From here the shell fails to change full screen and reports this text.
    window->fail_fullscreen("la ventana no responde");
    pelorant::ask_teacher(app, pelorant::ProtectedAction::Fullscreen);
    submit("clave");
    // A failed change keeps the prompt open and shows the shell's own text instead of the refusal
    // message.
    EXPECT_TRUE(window->prompt_open());
    EXPECT_EQ(window->prompt_message(), "la ventana no responde");
    // The next right password tries again: an unreadable state counted as not full screen.
    window->fail_fullscreen(std::nullopt);
    // The prompt stayed open, so the next submit goes to the same prompt.
    ASSERT_TRUE(window->set_fullscreen(false));
    submit("clave");
    EXPECT_FALSE(window->prompt_open());
    EXPECT_TRUE(window->fullscreen());
}

// Its state cannot be read but it can be set.
class UnknownStateWindow : public fake::Window {
public:
    lib::Result<bool> is_fullscreen() const override { return lib::fail("no state"); }
};

TEST_F(ProtectTest, ToggleFullscreenTakesAnUnreadableStateAsNotFullScreen) {
    auto unknown = std::make_shared<UnknownStateWindow>();
    // Starting outside full screen, a true result afterwards shows the toggle chose to turn full
    // screen on.
    ASSERT_TRUE(unknown->set_fullscreen(false));
    auto toggled = toggle(unknown, std::nullopt);
    ASSERT_TRUE(toggled && *toggled);
    EXPECT_TRUE(unknown->fullscreen());
}

TEST_F(ProtectTest, ThePromptChangesServerAsANewHistoryEntryOnceABaseIsKnown) {
    program_data.lock_with("clave");
    pelorant::ask_teacher(app, pelorant::ProtectedAction::ChangeServer);
    // With no local base, a right password closes the prompt and does nothing else.
    submit("clave");
    EXPECT_TRUE(window->loads().empty()) << "no local screen known yet: nothing happens";
    EXPECT_FALSE(window->prompt_open());

    net->set_local_base("pelorant://pelorant.invalid/");
    net->set_chosen_server("http://aula.local");
    pelorant::ask_teacher(app, pelorant::ProtectedAction::ChangeServer);
    submit("mala");
    EXPECT_TRUE(window->loads().empty()) << "a refused change loads nothing";
    submit("clave");
    EXPECT_EQ(window->loads(), std::vector<std::string>{"pelorant://pelorant.invalid/index.html?cambiar=1"});
    // The change goes through loads, not replaces: it adds a history entry and does not overwrite
    // the current one.
    EXPECT_TRUE(window->replaces().empty());
    EXPECT_EQ(net->chosen_server(), "http://aula.local") << "the server stays allowed until another is chosen";
}

// The line names what the password does, and the password does exactly that: for full screen, what the window
// stood at when the prompt opened, not a toggle of what it stands at when the password comes.
TEST_F(ProtectTest, ThePromptNamesItsActionAndThePasswordDoesExactlyThat) {
    program_data.lock_with("clave");
    struct Case {
        pelorant::ProtectedAction action;
        bool fullscreen;
        const char* line;
    } const cases[] = {
        {pelorant::ProtectedAction::Quit, true, "Cerrar Pelorant"},
        {pelorant::ProtectedAction::ChangeServer, true, "Cambiar de servidor"},
        {pelorant::ProtectedAction::Fullscreen, true, "Salir de pantalla completa"},
        {pelorant::ProtectedAction::Fullscreen, false, "Volver a pantalla completa"},
    };
    for (const auto& c : cases) {
        // The window state is set before asking, because the prompt's line is chosen from the
        // state at the moment it opens.
        ASSERT_TRUE(window->set_fullscreen(c.fullscreen));
        pelorant::ask_teacher(app, c.action);
        EXPECT_EQ(window->prompt_action(), c.line);
        // Cancelling closes the prompt. Otherwise the next ask would find it still open and keep
        // the old action, and the line would not change.
        window->cancel_prompt();
    }
    EXPECT_EQ(app.exit_code(), std::nullopt) << "a cancelled prompt does nothing";

    ASSERT_TRUE(window->set_fullscreen(true));
    pelorant::ask_teacher(app, pelorant::ProtectedAction::Fullscreen);
    // The state changes after the prompt opened and before the password comes.
    ASSERT_TRUE(window->set_fullscreen(false));
    submit("clave");
    EXPECT_FALSE(window->fullscreen()) << "the prompt said leave full screen: it is not toggled back";
}

// A right password still being checked when the prompt is cancelled unlocks nothing.
TEST_F(ProtectTest, ACancelledPromptUnlocksNothingLater) {
    program_data.lock_with("clave");
    pelorant::ask_teacher(app, pelorant::ProtectedAction::Quit);
    auto prompt = window->prompt();
    ASSERT_TRUE(prompt);
    window->cancel_prompt();
    // The kept handle still accepts a submit after the cancel, but the right password must act on
    // nothing.
    prompt->submit("clave", [](std::optional<std::string>) {});
    app.fake_tasks().settle();
    EXPECT_EQ(app.exit_code(), std::nullopt);
}

TEST_F(ProtectTest, AnOpenPromptKeepsItsOwnAction) {
    program_data.lock_with("clave");
    pelorant::ask_teacher(app, pelorant::ProtectedAction::Fullscreen);
    // The prompt is already open, so this ask is ignored and Quit is never taken up.
    pelorant::ask_teacher(app, pelorant::ProtectedAction::Quit);
    EXPECT_EQ(window->prompts_opened(), 1);
    submit("clave");
    // The window started in full screen, so false shows that the first action ran. No exit code
    // shows that quit did not run.
    EXPECT_FALSE(window->fullscreen());
    EXPECT_EQ(app.exit_code(), std::nullopt);
}

TEST_F(ProtectTest, ShortcutKeysRunAtOnceWithoutTheLockAndOpenThePromptWithIt) {
    using Key = shell::KeyPress::Key;
    net->set_local_base("pelorant://pelorant.invalid/");
    struct Case {
        // By the cases' reasons, the three flags after the key are Ctrl, Shift and Alt.
        shell::KeyPress key;
        bool taken;
        const char* reason;
    } const cases[] = {
        {{Key::F11, false, false, false}, true, "F11 toggles full screen"},
        {{Key::F11, true, true, true}, true, "F11 with modifiers too"},
        {{Key::S, true, true, false}, true, "Ctrl+Shift+S changes the server"},
        {{Key::Q, true, true, true}, true, "Ctrl+Shift+Q quits, further modifiers do not matter"},
        {{Key::F4, false, false, true}, true, "Alt+F4 quits"},
        {{Key::Q, true, false, false}, false, "Ctrl+Q is the page's"},
        {{Key::S, false, true, false}, false, "Shift+S is typing"},
        {{Key::F4, true, false, false}, false, "Ctrl+F4 is the page's"},
        {{Key::Other, true, true, true}, false, "any other key"},
    };
    program_data.lock_with("clave");
    for (const auto& c : cases) {
        // Each key starts with no prompt open, so prompt_open reflects that key alone.
        window->cancel_prompt();
        EXPECT_EQ(pelorant::on_shortcut_key(app, c.key), c.taken) << c.reason;
        EXPECT_EQ(window->prompt_open(), c.taken) << c.reason;
    }
    // With the lock on, the keys that were taken only opened the prompt: the window is still in
    // full screen, nothing has loaded and the app has not quit.
    EXPECT_TRUE(window->fullscreen() && window->loads().empty() && !app.exit_code()) << "nothing ran";

    window->cancel_prompt();
    program_data.remove_kiosk_file();
    // With the record gone, each key acts at once and no prompt opens.
    EXPECT_TRUE(pelorant::on_shortcut_key(app, {Key::F11, false, false, false}));
    EXPECT_FALSE(window->fullscreen());
    EXPECT_TRUE(pelorant::on_shortcut_key(app, {Key::S, true, true, false}));
    EXPECT_EQ(window->loads(), std::vector<std::string>{"pelorant://pelorant.invalid/index.html?cambiar=1"});
    EXPECT_TRUE(pelorant::on_shortcut_key(app, {Key::Q, true, true, false}));
    EXPECT_EQ(app.exit_code(), 0);
    EXPECT_FALSE(window->prompt_open());
}

TEST_F(ProtectTest, TheWindowGuardReadsTheRecordAtEveryEvent) {
    // The guard is installed as the window's event handler, as setup_main_window does for the main
    // window in the last test.
    ASSERT_TRUE(
        window->on_window_event([this](shell::WindowEvent& event) { pelorant::guard_window(app, *window, event); }));
    // request_close returns whether the guard held the window open.
    EXPECT_FALSE(window->request_close()) << "without a record the window closes";
    window->emit(shell::WindowEvent::Kind::Minimized);
    EXPECT_EQ(window->unminimize_calls(), 0) << "without a record the window may be minimised";
    EXPECT_FALSE(window->prompt_open());

    program_data.lock_with("clave");
    ASSERT_TRUE(window->set_fullscreen(false));
    // With the lock on, the close is held and a Quit prompt opens.
    EXPECT_TRUE(window->request_close());
    EXPECT_TRUE(window->request_close()) << "the guard keeps no memory of earlier requests";
    EXPECT_EQ(window->prompts_opened(), 1) << "the open prompt stays as it was";
    window->emit(shell::WindowEvent::Kind::Minimized);
    // With the lock on, a minimised window is brought back: unminimised once, focused once and set
    // to full screen.
    EXPECT_EQ(window->unminimize_calls(), 1);
    EXPECT_EQ(window->focus_calls(), 1);
    EXPECT_TRUE(window->fullscreen()) << "a window hidden with the lock on comes back full screen";
    // Focus and destroy events do not unminimise the window.
    for (auto kind : {shell::WindowEvent::Kind::Focused, shell::WindowEvent::Kind::Destroyed}) window->emit(kind);
    EXPECT_EQ(window->unminimize_calls(), 1);
    for (auto request : {shell::PageRequest::Print, shell::PageRequest::FileChooser, shell::PageRequest::FileDrop,
                         shell::PageRequest::Download, shell::PageRequest::Authentication}) {
        // The request is printed as a number, because the enum has no text form.
        EXPECT_FALSE(pelorant::page_request_allowed(request)) << static_cast<int>(request);
    }

    // This submit answers the prompt that the close guard opened, whose action is Quit.
    submit("clave");
    EXPECT_EQ(app.exit_code(), 0) << "the close guard's prompt quits";

    program_data.remove_kiosk_file();
    EXPECT_FALSE(window->request_close()) << "a removed record lets the next request through";
    EXPECT_TRUE(pelorant::page_request_allowed(shell::PageRequest::Download));
}

// A record written or removed while the client runs takes the window onto every desktop or back onto one at its
// next event or page load.
TEST_F(ProtectTest, TheWindowFollowsTheLockOntoEveryDesktop) {
    ASSERT_TRUE(
        window->on_window_event([this](shell::WindowEvent& event) { pelorant::guard_window(app, *window, event); }));
    // Each event makes the guard read the record again. With no record, the window stays on one
    // desktop.
    window->emit(shell::WindowEvent::Kind::Focused);
    EXPECT_FALSE(window->on_all_desktops());
    program_data.lock_with("clave");
    window->emit(shell::WindowEvent::Kind::Unfocused);
    EXPECT_TRUE(window->on_all_desktops());
    program_data.remove_kiosk_file();
    // A page load reads the record just as a window event does.
    pelorant::on_page_load(*window, {shell::PageLoad::Kind::Started, "http://aula.local/"});
    EXPECT_FALSE(window->on_all_desktops());
    program_data.lock_with("clave");
    pelorant::on_page_load(*window, {shell::PageLoad::Kind::Finished, "http://aula.local/"});
    EXPECT_TRUE(window->on_all_desktops());
    // A window sent to another desktop comes back on every one, unminimised, full screen and focused.
    ASSERT_TRUE(window->set_on_all_desktops(false));
    window->emit(shell::WindowEvent::Kind::Minimized);
    EXPECT_TRUE(window->on_all_desktops());
    EXPECT_EQ(window->unminimize_calls(), 1);
}

TEST(WindowGuard, IsAttachedToTheMainWindowBySetUp) {
    fake::ProgramData program_data;
    fake::App app;
    // Net is managed before set-up, just as the fixture does.
    app.manage(std::make_shared<pelorant::Net>());
    ASSERT_TRUE(
        pelorant::setup_main_window(app, pelorant::client_window_settings(), fake::WindowWatchers().starters()));
    auto window = std::dynamic_pointer_cast<fake::Window>(app.window("main"));
    ASSERT_TRUE(window);
    program_data.lock_with("clave");
    EXPECT_TRUE(window->request_close());
    EXPECT_TRUE(window->prompt_open());
    EXPECT_TRUE(window->scripts().empty()) << "the page is not involved";
}

}  // namespace
