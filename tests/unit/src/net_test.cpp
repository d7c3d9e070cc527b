#include "src/net.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/fake_shell.hpp"

namespace {

using Scripts = std::vector<std::string>;

class NetTest : public testing::Test {
protected:
    NetTest() { app.manage(net); }

    fake::App app;
    std::shared_ptr<pelorant::Net> net = std::make_shared<pelorant::Net>();
};

TEST(IsLocalOrigin, MatchesTheLocalSchemeOnly) {
    struct Case {
        const char* url;
        bool local;
        const char* reason;
    } const cases[] = {
        {"pelorant://pelorant.invalid/index.html", true, "the start page"},
        {"http://pelorant.invalid/x", false, "the local host over http is a network page"},
        {"https://pelorant.invalid:8443/x", false, "the local host over https on a port"},
        {"pelorant://otro/x", true, "local scheme with another host"},
        {"PELORANT://pelorant.invalid/", true, "the parser lower-cases schemes"},
        {"http://aula.local/", false, "a server page"},
        {"http://pelorant.invalid.aula.local/", false, "local host only as a prefix"},
        {"about:blank", false, "no host"},
        {"", false, "no URL"},
    };
    for (const auto& c : cases) EXPECT_EQ(pelorant::is_local_origin(c.url), c.local) << c.reason;
}

TEST_F(NetTest, SetServerOnTheLocalScreenStoresTheAddressAndTheLocalBase) {
    auto window = app.add_window("main", "pelorant://pelorant.invalid/index.html?cambiar=1");
    pelorant::set_server(app, "http://aula.local");
    EXPECT_EQ(net->chosen_server(), "http://aula.local");
    EXPECT_EQ(net->local_base(), "pelorant://pelorant.invalid/");
    EXPECT_EQ(window->scripts(), Scripts{}) << "set_server never navigates";
}

TEST_F(NetTest, SetServerTakesNoBaseFromTheLocalHostOverHttp) {
    app.add_window("main", "http://pelorant.invalid:8080/index.html");
    pelorant::set_server(app, "http://aula.local");
    EXPECT_EQ(net->chosen_server(), "http://aula.local");
    EXPECT_EQ(net->local_base(), std::nullopt) << "a network page is never the local screen";
}

TEST_F(NetTest, SetServerStoresTheAddressUnchanged) {
    app.add_window();
    pelorant::set_server(app, "HTTP://Aula.Local/");
    EXPECT_EQ(net->chosen_server(), "HTTP://Aula.Local/");
}

TEST_F(NetTest, SetServerOffTheLocalScreenKeepsTheLocalBase) {
    auto window = app.add_window("main", "http://aula.local/clase");
    pelorant::set_server(app, "http://aula.local");
    EXPECT_EQ(net->chosen_server(), "http://aula.local");
    EXPECT_EQ(net->local_base(), std::nullopt);

    window->set_url("pelorant://pelorant.invalid/index.html");
    pelorant::set_server(app, "http://aula.local");
    window->set_url("http://aula.local/clase");
    pelorant::set_server(app, "http://otra.local");
    EXPECT_EQ(net->chosen_server(), "http://otra.local");
    EXPECT_EQ(net->local_base(), "pelorant://pelorant.invalid/");
}

TEST_F(NetTest, SetServerWithoutAReadableWindowStoresOnlyTheAddress) {
    pelorant::set_server(app, "http://aula.local");
    EXPECT_EQ(net->chosen_server(), "http://aula.local");
    EXPECT_EQ(net->local_base(), std::nullopt);

    app.add_window()->fail_url("web view gone");
    pelorant::set_server(app, "http://otra.local");
    EXPECT_EQ(net->chosen_server(), "http://otra.local");
    EXPECT_EQ(net->local_base(), std::nullopt);
}

TEST_F(NetTest, ShowLocalScreenDoesNothingBeforeABaseIsKnown) {
    auto window = app.add_window("main", "http://aula.local/");
    pelorant::show_local_screen(app, "cambiar=1", false);
    EXPECT_TRUE(window->scripts().empty() && window->loads().empty() && window->replaces().empty());
}

// The client's own loads, never a script in the page: only those reach the local screen.
TEST_F(NetTest, ShowLocalScreenLoadsOrReplacesThePageItself) {
    auto window = app.add_window();
    pelorant::set_server(app, "http://aula.local");
    window->set_url("http://aula.local/clase");
    pelorant::show_local_screen(app, "cambiar=1", false);
    pelorant::show_local_screen(app, "sin_conexion=1", true);
    EXPECT_EQ(window->loads(), Scripts{"pelorant://pelorant.invalid/index.html?cambiar=1"});
    EXPECT_EQ(window->replaces(), Scripts{"pelorant://pelorant.invalid/index.html?sin_conexion=1"});
    EXPECT_TRUE(window->scripts().empty());
}

TEST_F(NetTest, ShowLocalScreenWithoutTheMainWindowDoesNothing) {
    net->set_local_base("pelorant://pelorant.invalid/");
    auto other = app.add_window("otra");
    pelorant::show_local_screen(app, "cambiar=1", false);
    EXPECT_TRUE(other->scripts().empty() && other->loads().empty() && other->replaces().empty());
}

}  // namespace
