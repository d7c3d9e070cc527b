#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "src/commands.hpp"
#include "src/net.hpp"
#include "tests/support/fake_shell.hpp"
#include "tests/support/loopback_server.hpp"

namespace {

using shell::Json;

std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A ping server that reports the API level given.
struct Classroom {
    loopback::Server server;
    explicit Classroom(int api = 1) {
        server.http().Get("/api/v1/ping", [api](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"app":"pelorant","version":"7.0","api":)" + std::to_string(api) + "}",
                                 "application/json");
        });
        server.start();
    }
    std::string address() const { return server.address(); }
};

class ServerCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("ProgramData");
        app_.manage(net_);
        window_ = app_.add_window("main", "pelorant://pelorant.invalid/index.html");
    }
    std::filesystem::path folder() { return *app_.paths().roaming_dir(); }
    std::filesystem::path file() { return folder() / "servidor.txt"; }
    void write_file(std::string_view bytes) {
        std::filesystem::create_directories(folder());
        std::ofstream(file(), std::ios::binary) << bytes;
    }

    fake::App app_;
    std::shared_ptr<pelorant::Net> net_ = std::make_shared<pelorant::Net>();
    std::shared_ptr<fake::Window> window_;
};

TEST_F(ServerCommands, FindServerStoresTheWinnerBeforeReplyingEvenWhenItIsTooNew) {
    Classroom classroom(2);
    app_.set_args({"pelorant", "--server=" + classroom.address() + "/"});
    auto result = pelorant::find_server(app_);
    ASSERT_TRUE(result.ok()) << result.error().dump();
    EXPECT_EQ(result.value(), (Json{{"url", classroom.address()}, {"server_version", "7.0"}, {"too_old", true}}));
    EXPECT_EQ(net_->chosen_server(), classroom.address());
    EXPECT_EQ(net_->local_base(), "pelorant://pelorant.invalid/");
    EXPECT_EQ(app_.fake_tasks().spawned_blocking(), 1);
}

TEST_F(ServerCommands, FindServerFailsWithTheTriedListAndLeavesNetAlone) {
    loopback::RefusingPort refusing;
    app_.set_args({"pelorant", "--server=" + refusing.address()});
    write_file(refusing.address());
    auto result = pelorant::find_server(app_);
    ASSERT_FALSE(result.ok());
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
    auto result = pelorant::save_server(app_, "  " + expected.substr(7) + "/ ");
    ASSERT_TRUE(result.ok()) << result.error().dump();
    EXPECT_EQ(read(file()), expected);  // no line end, no byte-order mark; the folder was created
    EXPECT_EQ(result.value(), (Json{{"url", expected}, {"server_version", "7.0"}, {"too_old", false}}));
    EXPECT_EQ(net_->chosen_server(), expected);
    EXPECT_EQ(app_.fake_tasks().spawned_blocking(), 1);
}

TEST_F(ServerCommands, SaveServerStoresATooNewServerAllTheSame) {
    Classroom classroom(2);
    auto result = pelorant::save_server(app_, classroom.address());
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result.value()["too_old"].get<bool>());
    EXPECT_EQ(read(file()), classroom.address());
    EXPECT_EQ(net_->chosen_server(), classroom.address());
}

TEST_F(ServerCommands, SaveServerOfWhiteSpaceProbesTheBareSchemeAndTouchesNothing) {
    auto result = pelorant::save_server(app_, " \t ");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), Json("http:// no responde como un servidor de Pelorant."));
    EXPECT_FALSE(std::filesystem::exists(folder()));
    EXPECT_EQ(net_->chosen_server(), std::nullopt);
}

TEST_F(ServerCommands, SaveServerOfASilentAddressKeepsTheFormerFile) {
    loopback::RefusingPort refusing;
    write_file("http://former");
    auto result = pelorant::save_server(app_, refusing.address());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), Json(refusing.address() + " no responde como un servidor de Pelorant."));
    EXPECT_EQ(read(file()), "http://former");
}

TEST_F(ServerCommands, SaveServerReportsAFolderWhereTheFileBelongs) {
    Classroom classroom;
    net_->set_chosen_server("http://former");
    std::filesystem::create_directories(file());
    auto result = pelorant::save_server(app_, classroom.address());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), Json("Is a directory (os error 21)"));
    EXPECT_TRUE(std::filesystem::is_directory(file()));
    EXPECT_EQ(net_->chosen_server(), "http://former");
}

TEST_F(ServerCommands, SaveServerPassesOnTheShellsTextForAnUnknownFolder) {
    Classroom classroom;
    app_.fake_paths().make_unknown();
    auto result = pelorant::save_server(app_, classroom.address());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), Json("unknown path"));
    EXPECT_EQ(net_->chosen_server(), std::nullopt);
}

}  // namespace
