/*
 * Tests the two commands that pick the server the client talks to, find_server and save_server.
 * They run against a loopback ping server (Classroom) or a port that refuses connections. Every
 * command goes through a fake app whose task queue counts blocking work and can hold, release or
 * drop it. This lets the tests check three things: the probe runs only on the blocking pool, the
 * winner is stored in the shared Net before the answer goes out, and a failure leaves both Net and
 * the roaming servidor.txt as they were. The last test drives the teacher password prompt that
 * guards a server change while the lock is on.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "lib/os/os_error.hpp"
#include "src/commands.hpp"
#include "src/net.hpp"
#include "src/protect.hpp"
#include "tests/support/command_answer.hpp"
#include "tests/support/fake_shell.hpp"
#include "tests/support/loopback_server.hpp"
#include "tests/support/program_data.hpp"

namespace {

using shell::Json;

// Reads the file in binary mode, so a line end or byte-order mark written by save_server would
// show up in the comparison.
std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A ping server that reports the API level given.
struct Classroom {
    // Owned by the Classroom, so the address stays reachable for as long as the test keeps the
    // Classroom alive.
    loopback::Server server;
    explicit Classroom(int api = 1) {
        // The api field of the reply is the constructor argument. Tests pass 2 to get an answer
        // they expect to carry too_old true, and keep the default 1 to get too_old false; "7.0" is
        // what they see as server_version.
        server.get("/api/v1/ping", [api](const loopback::Request&, loopback::Response& response) {
            response.set_content(R"({"app":"pelorant","version":"7.0","api":)" + std::to_string(api) + "}",
                                 "application/json");
        });
        // Started in the constructor, so address() is usable as soon as a Classroom exists.
        server.start();
    }
    std::string address() const { return server.address(); }
};

class ServerCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // Registers this very Net with the app, so the commands update the object that the tests
        // inspect afterwards.
        app_.manage(net_);
        // The window is where the teacher prompt opens in the lock test.
        // FindServerStoresTheWinner... expects local_base to be this address without index.html.
        window_ = app_.add_window("main", "pelorant://pelorant.invalid/index.html");
    }
    // Tests assert that the returned optional holds a result before they read it.
    std::optional<pelorant::CommandResult> find() {
        return fake::answer_of(app_, [&](pelorant::CommandAnswer answer) { pelorant::find_server(app_, answer); });
    }
    std::optional<pelorant::CommandResult> save(std::string address) {
        return fake::answer_of(
            app_, [&](pelorant::CommandAnswer answer) { pelorant::save_server(app_, std::move(address), answer); });
    }
    // Dereferences roaming_dir unchecked, so callers must not use it after make_unknown; the
    // unknown-folder test never does.
    std::filesystem::path folder() { return *app_.paths().roaming_dir(); }
    std::filesystem::path file() { return folder() / "servidor.txt"; }
    // Creates the folder first, since tests write the file before any save has made it.
    void write_file(std::string_view bytes) {
        std::filesystem::create_directories(folder());
        std::ofstream(file(), std::ios::binary) << bytes;
    }

    fake::App app_;
    // An empty ProgramData folder: no machine-wide server file.
    fake::ProgramData program_data_;
    // Shared between the app and the fixture, so both see the same chosen server.
    std::shared_ptr<pelorant::Net> net_ = std::make_shared<pelorant::Net>();
    std::shared_ptr<fake::Window> window_;
};

TEST_F(ServerCommands, FindServerStoresTheWinnerBeforeReplyingEvenWhenItIsTooNew) {
    Classroom classroom(2);
    // The trailing slash is expected to be dropped: both url and chosen_server equal the address
    // without it.
    app_.set_args({"pelorant", "--server=" + classroom.address() + "/"});
    auto answer = find();
    ASSERT_TRUE(answer);
    const auto& result = *answer;
    ASSERT_TRUE(result.ok()) << result.error().dump();
    EXPECT_EQ(result.value(), (Json{{"url", classroom.address()}, {"server_version", "7.0"}, {"too_old", true}}));
    EXPECT_EQ(net_->chosen_server(), classroom.address());
    EXPECT_EQ(net_->local_base(), "pelorant://pelorant.invalid/");
    // Exactly one blocking task is spawned, the search itself.
    EXPECT_EQ(app_.fake_tasks().spawned_blocking(), 1);
}

// The search blocks a thread of the blocking pool only: the command's task has ended long before it, and
// the winner is stored before the answer goes out.
TEST_F(ServerCommands, FindServerHoldsNoTaskThreadWhileItsSearchRuns) {
    Classroom classroom;
    app_.set_args({"pelorant", "--server=" + classroom.address()});
    // Held blocking tasks do not run, so the first wait only drains ordinary tasks.
    app_.fake_tasks().hold_blocking();
    std::optional<std::string> chosen_at_answer;
    int answers = 0;
    pelorant::find_server(app_, [&](pelorant::CommandResult result) {
        ++answers;
        EXPECT_TRUE(result.ok());
        // Records what Net holds at the moment the answer arrives, which proves the winner was
        // stored first.
        chosen_at_answer = net_->chosen_server();
    });
    app_.fake_tasks().wait();
    EXPECT_EQ(answers, 0) << "nothing answers while the search is held";
    app_.fake_tasks().release_blocking();
    app_.fake_tasks().wait();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(chosen_at_answer, classroom.address());
}

// Dropping held blocking tasks makes both commands answer with their no-server failure.
// find_server answers with the full list of five tried addresses, and save_server with its "does
// not answer as a server" text; nothing is chosen.
TEST_F(ServerCommands, ABlockingTaskThatCannotRunAnswersLikeNoServer) {
    Classroom classroom;
    app_.set_args({"pelorant", "--server=" + classroom.address()});
    app_.fake_tasks().hold_blocking();
    std::vector<pelorant::CommandResult> answers;
    pelorant::find_server(app_, [&](pelorant::CommandResult result) { answers.push_back(std::move(result)); });
    pelorant::save_server(app_, classroom.address(),
                          [&](pelorant::CommandResult result) { answers.push_back(std::move(result)); });
    // The answers arrive during the drop itself, since the assertions follow with no wait.
    app_.fake_tasks().drop_blocking();
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_FALSE(answers[0].ok());
    EXPECT_EQ(answers[0].error().size(), 5u) << "the whole tried list: " << answers[0].error().dump();
    ASSERT_FALSE(answers[1].ok());
    EXPECT_EQ(answers[1].error(), Json(classroom.address() + " no responde como un servidor de Pelorant."));
    EXPECT_EQ(net_->chosen_server(), std::nullopt);
}

// The refusing port is named both by --server and by the roaming file, yet the error lists it only
// once. It is followed by the four built-in addresses in order, so a duplicate candidate is tried
// once.
TEST_F(ServerCommands, FindServerFailsWithTheTriedListAndLeavesNetAlone) {
    loopback::RefusingPort refusing;
    app_.set_args({"pelorant", "--server=" + refusing.address()});
    write_file(refusing.address());
    auto answer = find();
    ASSERT_TRUE(answer);
    const auto& result = *answer;
    ASSERT_FALSE(result.ok());
    // serialize gives compact JSON, so the expected text has no spaces.
    EXPECT_EQ(
        shell::Reply::serialize(result.error()),
        "[\"" + refusing.address() +
            R"(","http://pelorant","http://pelorant.local","http://pelorant:8080","http://pelorant.local:8080"])");
    EXPECT_EQ(net_->chosen_server(), std::nullopt);
    EXPECT_EQ(app_.fake_tasks().spawned_blocking(), 1);
}

TEST_F(ServerCommands, SaveServerWritesExactlyTheNormalizedAddressThenChoosesIt) {
    Classroom classroom;
    const std::string expected = classroom.address();
    auto answer = save("  " + expected.substr(7) + "/ ");
    ASSERT_TRUE(answer);
    const auto& result = *answer;
    ASSERT_TRUE(result.ok()) << result.error().dump();
    EXPECT_EQ(read(file()), expected);  // no line end, no byte-order mark; the folder was created
    EXPECT_EQ(result.value(), (Json{{"url", expected}, {"server_version", "7.0"}, {"too_old", false}}));
    EXPECT_EQ(net_->chosen_server(), expected);
    EXPECT_EQ(app_.fake_tasks().spawned_blocking(), 1);
}

// A server that reports too_old is still written to the file and chosen.
TEST_F(ServerCommands, SaveServerStoresATooNewServerAllTheSame) {
    Classroom classroom(2);
    auto answer = save(classroom.address());
    ASSERT_TRUE(answer);
    const auto& result = *answer;
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result.value()["too_old"].get<bool>());
    EXPECT_EQ(read(file()), classroom.address());
    EXPECT_EQ(net_->chosen_server(), classroom.address());
}

TEST_F(ServerCommands, SaveServerOfWhiteSpaceProbesTheBareSchemeAndTouchesNothing) {
    auto answer = save(" \t ");
    ASSERT_TRUE(answer);
    const auto& result = *answer;
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), Json("http:// no responde como un servidor de Pelorant."));
    EXPECT_FALSE(std::filesystem::exists(folder()));
    EXPECT_EQ(net_->chosen_server(), std::nullopt);
}

// A failed probe leaves the earlier file content as it was.
TEST_F(ServerCommands, SaveServerOfASilentAddressKeepsTheFormerFile) {
    loopback::RefusingPort refusing;
    write_file("http://former");
    auto answer = save(refusing.address());
    ASSERT_TRUE(answer);
    const auto& result = *answer;
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), Json(refusing.address() + " no responde como un servidor de Pelorant."));
    EXPECT_EQ(read(file()), "http://former");
}

// What the system answers when a file is to replace a folder.
#ifdef _WIN32
constexpr int folder_in_the_way = 5;  // ERROR_ACCESS_DENIED
#else
constexpr int folder_in_the_way = EISDIR;
#endif

// With a directory at the file's path the write fails with the system's text for that code. The
// directory stays, and the earlier chosen server is kept, so choosing happens only after the write
// succeeds.
TEST_F(ServerCommands, SaveServerReportsAFolderWhereTheFileBelongs) {
    Classroom classroom;
    net_->set_chosen_server("http://former");
    std::filesystem::create_directories(file());
    auto answer = save(classroom.address());
    ASSERT_TRUE(answer);
    const auto& result = *answer;
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), Json(lib::os::error_text(folder_in_the_way)));
    EXPECT_TRUE(std::filesystem::is_directory(file()));
    EXPECT_EQ(net_->chosen_server(), "http://former");
}

TEST_F(ServerCommands, SaveServerPassesOnTheShellsTextForAnUnknownFolder) {
    Classroom classroom;
    // The roaming folder becomes unavailable, and the shell's own error text is passed through
    // unchanged.
    app_.fake_paths().make_unknown();
    auto answer = save(classroom.address());
    ASSERT_TRUE(answer);
    const auto& result = *answer;
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), Json("unknown path"));
    EXPECT_EQ(net_->chosen_server(), std::nullopt);
}

// With the lock on, a typed address is a way out: it waits for the teacher's password in the prompt, and
// nothing is probed, written or chosen before that password has passed.
TEST_F(ServerCommands, WithTheLockOnSaveServerWaitsForTheTeachersPasswordInThePrompt) {
    Classroom classroom;
    program_data_.lock_with("clave");
    write_file("http://former");
    net_->set_chosen_server("http://former");
    // Kept lives on the heap and is shared with the callback, so the callback may run after start
    // returns; answers counts calls so a second answer would show.
    struct Kept {
        std::optional<pelorant::CommandResult> answer;
        int answers = 0;
    };
    auto start = [&] {
        auto kept = std::make_shared<Kept>();
        pelorant::save_server(app_, classroom.address(), [kept](pelorant::CommandResult result) {
            ++kept->answers;
            kept->answer = std::move(result);
        });
        // Runs the pending tasks so that any answer that is due has arrived before the checks.
        app_.fake_tasks().settle();
        return kept;
    };
    auto unchanged = [&](const char* reason) {
        EXPECT_EQ(read(file()), "http://former") << reason;
        EXPECT_EQ(net_->chosen_server(), "http://former") << reason;
        // Zero blocking tasks means no probe was ever started.
        EXPECT_EQ(app_.fake_tasks().spawned_blocking(), 0) << reason << ": no probe";
    };

    auto cancelled = start();
    EXPECT_FALSE(cancelled->answer) << "the call waits for the prompt";
    EXPECT_EQ(window_->prompt_action(), "Cambiar de servidor");
    // Cancelling the prompt fails the save with the text saying the teacher password is needed.
    window_->cancel_prompt();
    app_.fake_tasks().settle();
    ASSERT_TRUE(cancelled->answer && !*cancelled->answer);
    EXPECT_EQ(cancelled->answer->error(), Json("Hace falta la clave del docente para cambiar de servidor."));
    unchanged("cancelled");

    // A prompt already open for something else keeps its action; the address is refused at once.
    pelorant::ask_teacher(app_, pelorant::ProtectedAction::Quit);
    auto refused = start();
    ASSERT_TRUE(refused->answer && !*refused->answer);
    EXPECT_EQ(window_->prompt_action(), "Cerrar Pelorant");
    window_->cancel_prompt();
    unchanged("another prompt open");

    auto passed = start();
    // A wrong password keeps the prompt open with an error message and gives no answer yet.
    window_->submit_prompt("mala");
    app_.fake_tasks().settle();
    EXPECT_EQ(window_->prompt_message(), "Clave incorrecta");
    EXPECT_FALSE(passed->answer);
    unchanged("wrong password");
    // The right password closes the prompt. Only then does the save run: one ok answer, the new
    // address in the file and in Net.
    window_->submit_prompt("clave");
    app_.fake_tasks().settle();
    EXPECT_FALSE(window_->prompt_open());
    ASSERT_TRUE(passed->answer && *passed->answer) << passed->answer->error().dump();
    EXPECT_EQ(passed->answers, 1);
    EXPECT_EQ(read(file()), classroom.address());
    EXPECT_EQ(net_->chosen_server(), classroom.address());
    // Passing the password for a server change does not make the app exit.
    EXPECT_EQ(app_.exit_code(), std::nullopt);
}

}  // namespace
