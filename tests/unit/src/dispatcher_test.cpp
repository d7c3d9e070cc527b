/*
 * Checks how the command dispatcher sorts calls from the page. Three commands are answered at once
 * without a task, other names are left unanswered and not taken, and task commands have their
 * arguments checked for the expected keys and types before anything reaches their bodies. Every
 * test goes through the fixture's call helpers. These build an admitted call, dispatch it against
 * a fake app, settle the fake task queue and return the one recorded answer. Task counts come from
 * the fake app and add up over every call in a test, so each count assertion covers all earlier
 * calls too.
 */
#include "src/dispatcher.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/fake_shell.hpp"
#include "tests/support/program_data.hpp"

namespace {

using shell::Json;

// ProgramData points at a folder of the test's own, so the kiosk file is under the test's control.
class DispatcherTest : public testing::Test {
protected:
    // Waiting in the destructor body lets any task a test spawned finish before the program-data
    // folder and the app are destroyed.
    ~DispatcherTest() override { app.fake_tasks().wait(); }

    void write_kiosk_file(const std::string& text) { program_data_.write_kiosk_file(text); }
    void remove_kiosk_file() { program_data_.remove_kiosk_file(); }

    // Dispatches one call and waits for its task, if any; the answer, or nothing when none came.
    std::optional<std::pair<bool, std::string>> call(const std::string& command, const Json& args = Json::object(),
                                                     bool raw_payload = false, std::string window = "main") {
        // Both helpers share one path, and the JSON is sent as its dumped text, so an omitted
        // argument arrives as "{}".
        return call_text(command, args.dump(), raw_payload, std::move(window));
    }
    // The arguments as the page sent their text.
    std::optional<std::pair<bool, std::string>> call_text(const std::string& command, std::string args,
                                                          bool raw_payload = false, std::string window = "main") {
        fake::RecordedReply recorded;
        // Every call comes from the local page address, and the window name decides which window a
        // task command looks up; an unknown name fails, as the "otra" case below shows.
        pelorant::Caller caller{"pelorant://pelorant.invalid/", window, window};
        pelorant::AdmittedCall admitted{command,           std::move(args),  raw_payload,
                                        std::move(caller), recorded.reply(), std::nullopt};
        // `taken` is overwritten by each dispatch, so tests read it right after the call they
        // mean.
        taken = pelorant::dispatch_command(app, std::move(admitted));
        // Settling runs the queued fake tasks, so a task command's answer is recorded before get()
        // reads it.
        app.fake_tasks().settle();
        // Each call may be answered at most once; no answer at all is what an untaken name gives.
        EXPECT_LE(recorded.answers(), 1);
        return recorded.get();
    }

    fake::App app;
    bool taken = false;

private:
    fake::ProgramData program_data_;
};

using Answer = std::optional<std::pair<bool, std::string>>;

// `ok` compares the answer's raw JSON text exactly, so "true" and R"("0.1.3")" are written as the
// dispatcher sends them.
Answer ok(const std::string& json) { return std::make_pair(true, json); }
// The failure text is dumped as a JSON string, so failed("x") expects false with "\"x\"", quotes
// and escapes included.
Answer failed(const std::string& text) { return std::make_pair(false, Json(text).dump()); }

// The inline commands ignore whatever arguments come, even an object or an array, and answer
// during dispatch, so no task is spawned.
TEST_F(DispatcherTest, AnswersTheThreeInlineCommandsWithoutATask) {
    EXPECT_EQ(call("app_version", Json{{"x", 1}}), ok(R"("0.1.3")"));
    EXPECT_EQ(call("is_shared"), ok("true"));
    EXPECT_EQ(call("kiosk_active", Json::array()), ok("false"));
    EXPECT_TRUE(taken);
    EXPECT_EQ(app.fake_tasks().spawned(), 0);
}

// The kiosk file is not cached: writing it makes the next call answer true, and removing it makes
// the one after that answer false.
TEST_F(DispatcherTest, KioskActiveReadsTheKioskFileAtEveryCall) {
    write_kiosk_file("00ff$" + std::string(64, 'a'));
    EXPECT_EQ(call("kiosk_active"), ok("true"));
    remove_kiosk_file();
    EXPECT_EQ(call("kiosk_active"), ok("false"));
}

// Only an argument exactly equal to "--personal", in any position including the first, makes the
// client personal; case, trailing text and leading blanks all count as no switch.
TEST_F(DispatcherTest, IsSharedIsFalseOnlyForTheExactPersonalSwitch) {
    struct Case {
        std::vector<std::string> args;
        bool shared;
        const char* reason;
    } const cases[] = {
        {{"pelorant"}, true, "no switch"},
        {{"pelorant", "--server=http://aula", "--personal"}, false, "the switch anywhere"},
        {{"--personal"}, false, "even in the program's own place"},
        {{"pelorant", "--Personal"}, true, "differs in case"},
        {{"pelorant", "--personal=1"}, true, "something after its ten characters"},
        {{"pelorant", " --personal"}, true, "not trimmed"},
    };
    for (const auto& c : cases) {
        app.set_args(c.args);
        EXPECT_EQ(pelorant::is_shared(app), c.shared) << c.reason;
        // The command's answer is checked against the function for every case, so the two always
        // agree.
        EXPECT_EQ(call("is_shared"), ok(c.shared ? "true" : "false")) << c.reason;
    }
}

TEST_F(DispatcherTest, LeavesOtherNamesUnanswered) {
    // A different case, a trailing blank, an empty name, a plugin-style prefix and an unknown
    // command are all left unanswered.
    for (const char* name : {"App_version", "find_server ", "", "plugin:app|version", "quit"}) {
        EXPECT_EQ(call(name), std::nullopt) << name;
        EXPECT_FALSE(taken) << name;
    }
    EXPECT_EQ(app.fake_tasks().spawned(), 0);
}

// Every case is taken and spawns one task, which answers with the check's failure. A non-object
// such as an array counts as lacking the key, and a bytes payload fails any command that needs a
// key.
TEST_F(DispatcherTest, FailsTaskCommandsWhoseArgumentsDoNotFit) {
    app.add_window();
    struct Case {
        std::string command;
        Json args;
        bool raw;
        std::string window;
        std::string failure;
    } const cases[] = {
        {"save_server", Json::object(), false, "main",
         "invalid args `address` for command `save_server`: command save_server missing required key address"},
        {"save_server", Json::array({"http://aula"}), false, "main",
         "invalid args `address` for command `save_server`: command save_server missing required key address"},
        {"save_server", Json{{"address", nullptr}}, false, "main",
         "invalid args `address` for command `save_server`: invalid type: null, expected a string"},
        {"save_server", Json{{"address", 5}}, false, "main",
         "invalid args `address` for command `save_server`: invalid type: integer `5`, expected a string"},
        {"save_server", Json::object(), true, "main",
         "invalid args `address` for command `save_server`: command save_server expected a value for key address "
         "but the IPC call used a bytes payload"},
        {"quit_app", Json{{"password", 5}}, false, "main",
         "invalid args `password` for command `quit_app`: invalid type: integer `5`, expected a string"},
        {"quit_app", Json{{"password", -1.5}}, false, "main",
         "invalid args `password` for command `quit_app`: invalid type: floating point `-1.5`, expected a string"},
        {"quit_app", Json::object(), true, "main",
         "invalid args `password` for command `quit_app`: command quit_app expected a value for key password "
         "but the IPC call used a bytes payload"},
        {"change_server", Json{{"password", false}}, false, "main",
         "invalid args `password` for command `change_server`: invalid type: boolean `false`, expected a string"},
        {"change_server", Json{{"password", Json::object()}}, false, "main",
         "invalid args `password` for command `change_server`: invalid type: map, expected a string"},
        {"toggle_fullscreen", Json{{"password", Json::array()}}, false, "main",
         "invalid args `password` for command `toggle_fullscreen`: invalid type: sequence, expected a string"},
        {"toggle_fullscreen", Json{{"password", 5}}, false, "otra",
         "invalid args `window` for command `toggle_fullscreen`: window `otra` not found"},
    };
    for (const auto& c : cases) {
        // Each failure names the argument, the command and the cause, in the form "invalid args
        // `key` for command `name`: cause".
        EXPECT_EQ(call(c.command, c.args, c.raw, c.window), failed(c.failure)) << c.command << " " << c.args;
        EXPECT_TRUE(taken);
    }
    // One task per case, 12 in all, since the checks run inside the tasks and not during dispatch.
    EXPECT_EQ(app.fake_tasks().spawned(), std::size(cases));
}

// Arguments travel unparsed to the command's task; text that is no JSON has no keys there.
TEST_F(DispatcherTest, ArgumentsThatAreNoJsonTextHaveNoKeys) {
    // Malformed text does not matter to inline commands, because they never parse their arguments.
    EXPECT_EQ(call_text("kiosk_active", "[[[[not json"), ok("false")) << "the inline commands read nothing";
    EXPECT_EQ(app.fake_tasks().spawned(), 0);
    // The closing brace is missing, so the text does not parse and is treated as having no keys;
    // the result is the same missing-key failure as an empty object.
    EXPECT_EQ(call_text("save_server", R"({"address":"http://aula")"),
              failed("invalid args `address` for command `save_server`: command save_server missing required key "
                     "address"));
    // Empty text gives quit_app no password, which it may lack; with no kiosk file it quits at
    // once, answers null and sets exit code 0.
    EXPECT_EQ(call_text("quit_app", ""), ok("null")) << "no password, and the lock is off";
    EXPECT_EQ(app.exit_code(), 0);
}

// The bodies belong to their own modules; here only what reaches them matters.
TEST_F(DispatcherTest, HandsFittingArgumentsToTheBody) {
    auto window = app.add_window();
    // The password may be absent or null, and the whole argument may even be a non-object. Unknown
    // keys such as "otra" are ignored, and a password with blanks passes the check.
    struct Case {
        std::string command;
        Json args;
    } const cases[] = {
        {"save_server", Json{{"address", "http://127.0.0.1:1"}}},
        {"quit_app", Json::object()},
        {"quit_app", Json{{"password", nullptr}}},
        {"quit_app", Json("not an object")},
        {"toggle_fullscreen", Json{{"password", " clave "}}},
        {"change_server", Json{{"password", "clave"}, {"otra", 1}}},
    };
    for (const auto& c : cases) {
        auto answer = call(c.command, c.args);
        ASSERT_TRUE(answer) << c.command << " " << c.args;
        // rfind with position 0 only tests whether the answer starts with `"invalid args`; any
        // other answer, even an error from a body, passes.
        EXPECT_EQ(answer->second.rfind("\"invalid args", 0), std::string::npos) << c.command << " " << c.args;
    }
    // One task each, and one more where save_server goes on after its probe.
    EXPECT_EQ(app.fake_tasks().spawned(), std::size(cases) + 1);
}

}  // namespace
