#include "src/navigation.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "src/net.hpp"
#include "tests/support/fake_shell.hpp"

namespace {

struct Case {
    std::optional<std::string> server;
    std::string url;
    bool allowed;
    const char* reason;
    bool by_client = false;
};

TEST(NavigationAllowed, LetsThroughOnlyTheLocalScreenTheWebViewsOwnPagesAndTheServersOrigin) {
    const std::optional<std::string> none;
    const Case cases[] = {
        {"http://10.0.0.5:8080", "http://10.0.0.5:8080/play/x", true, "same host and port, any path"},
        {"http://10.0.0.5:8080", "http://10.0.0.5/", false, "same host on the default port"},
        {"http://10.0.0.5:8080", "https://10.0.0.5:8080/", false, "same host and port under https"},
        {"http://aula.local", "http://aula.local:80/x", true, "written default port equals the default"},
        {"http://aula.local", "https://aula.local/", false, "the server's host under https"},
        {"http://AULA.local", "http://aula.local/", true, "hosts compare after lower-casing by the parser"},
        {"http://aula.local/aula", "http://aula.local/otra?q=1#f", true, "the server's path is not looked at"},
        {"http://aula.local", "http://alumno:clave@aula.local/", true, "user names are not looked at"},
        {"http://127.0.0.1", "http://localhost/", false, "a name and its address are different origins"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8081/", false, "another port"},
        {"http://aula.local", "http://otra.local/", false, "another host"},
        {none, "http://aula.local/", false, "no server chosen"},
        {"http://", "http://aula.local/", false, "server address that does not parse"},
        {"", "http://aula.local/", false, "empty server address"},
        {"file:///srv/aula", "file:///srv/aula", false, "opaque origins equal nothing, themselves included"},
        {none, "pelorant://pelorant.invalid/index.html?cambiar=1", true, "local screen without a server", true},
        {"http://", "pelorant://pelorant.invalid/index.html", true, "local screen with an unparsable server", true},
        {"http://aula.local", "pelorant://pelorant.invalid/index.html?cambiar=1", false,
         "a page's own way to the change of server"},
        {none, "pelorant://pelorant.invalid/index.html", false, "a page's own way to the local screen"},
        {"http://aula.local", "http://aula.local/", true, "the client's own load of a server page", true},
        {none, "http://aula.local/", false, "the client's own load does not make another origin a server", true},
        {none, "http://pelorant.invalid/x", false, "the local host over http is a network page"},
        {none, "https://pelorant.invalid:8443/x", false, "the local host over https on a port is a network page"},
        {"http://aula.local", "http://pelorant.invalid:8080/", false, "the local host is no server page either"},
        {"http://pelorant.invalid", "http://pelorant.invalid/x", true, "unless it is the chosen server's origin"},
        {none, "pelorant://elsewhere/x", true, "local scheme under any host", true},
        {none, "pelorant://elsewhere/x", false, "local scheme under any host, from a page"},
        {none, "about:blank", true, "blank page"},
        {none, "data:text/html,hola", true, "data URL"},
        {none, "blob:http://aula.local/6a0f", true, "blob URL"},
        {"http://aula.local", "chrome-error://chromewebdata/", true, "the web view's error page"},
        {"http://aula.local", "about:blank", true, "blank page with a server"},
        {none, "file:///etc/passwd", false, "file URL"},
        {none, "webkit://gpu", false, "an internal page of another scheme"},
        {"http://aula.local", "http://pelorant.invalid.aula.local/", false, "local host only as a prefix"},
        {"http://aula.local", "not a url", false, "target that does not parse"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pelorant::navigation_allowed(c.url, c.by_client, c.server), c.allowed)
            << c.reason << " (" << c.url << " with " << c.server.value_or("no server") << ")";
    }
}

TEST(OnNavigation, JudgesWithTheServerChosenAtThatMoment) {
    fake::App app;
    auto net = std::make_shared<pelorant::Net>();
    app.manage(net);
    const shell::Navigation page{"http://aula.local/", false};
    EXPECT_FALSE(pelorant::on_navigation(app, page));
    net->set_chosen_server("http://aula.local");
    EXPECT_TRUE(pelorant::on_navigation(app, page));
    net->set_chosen_server("http://otra.local");
    EXPECT_FALSE(pelorant::on_navigation(app, page));
    EXPECT_TRUE(pelorant::on_navigation(app, {"pelorant://pelorant.invalid/index.html?sin_conexion=1", true}));
    EXPECT_FALSE(pelorant::on_navigation(app, {"pelorant://pelorant.invalid/index.html?cambiar=1", true, true}))
        << "not in a frame, even as the client's own load";
    EXPECT_TRUE(pelorant::on_navigation(app, {"http://otra.local/", false, true})) << "a frame of the server";
    EXPECT_FALSE(pelorant::on_navigation(app, {"http://aula.local/", false, true})) << "a frame of another origin";
}

}  // namespace
