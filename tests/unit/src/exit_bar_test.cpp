/*
 * Checks the exit bar the main window shows on server pages: where it appears for each loaded
 * address, a hint shown once per server origin in a run, and buttons that go through the same
 * password check as the keys. The fixture registers a Net state with the fake app and sets up the
 * main window with the client's settings and watchers. It then drives the window by sending
 * page-load events through the built shell's page_load callback. A full load is a Started event
 * followed by a Finished event, and some tests send only the Started one.
 */
#include "src/exit_bar.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/main_window.hpp"
#include "src/net.hpp"
#include "tests/support/fake_shell.hpp"
#include "tests/support/program_data.hpp"
#include "tests/support/window_watchers.hpp"

namespace {

using Kind = shell::PageLoad::Kind;

// The main window as the client sets it up, its page loads reported as the shell reports them.
class ExitBarTest : public testing::Test {
protected:
    ExitBarTest() {
        app.manage(net);
        // Setup must succeed before the window named "main" exists to be fetched; the cast relies
        // on the fake app creating fake::Window objects.
        EXPECT_TRUE(pelorant::setup_main_window(app, pelorant::client_window_settings(), watchers.starters()));
        window = std::static_pointer_cast<fake::Window>(app.window("main"));
    }

    // A whole load: started, then finished.
    void load(const std::string& url) {
        app.built()->page_load(*window, {Kind::Started, url});
        app.built()->page_load(*window, {Kind::Finished, url});
    }

    std::vector<std::string> button_texts() const {
        std::vector<std::string> texts;
        // With no bar the list stays empty, so the local screen compares equal to an empty vector.
        if (auto bar = window->exit_bar()) {
            // Each entry joins a button's text and its background colour, as in "Cerrar Pelorant
            // #a93a22".
            for (const auto& button : bar->buttons) texts.push_back(button.text + " " + button.background);
        }
        return texts;
    }

    // Declared before the app, so the program-data folder is in place when the app is built.
    fake::ProgramData program_data;
    fake::App app;
    std::shared_ptr<pelorant::Net> net = std::make_shared<pelorant::Net>();
    fake::WindowWatchers watchers;
    std::shared_ptr<fake::Window> window;
};

TEST_F(ExitBarTest, ServerPagesHaveTheBarAndTheLocalScreenHasNone) {
    load("pelorant://pelorant.invalid/index.html");
    EXPECT_FALSE(window->exit_bar()) << "the local screen has its own quit button";

    // Only the Started event is sent, which proves the bar appears before the page finishes.
    app.built()->page_load(*window, {Kind::Started, "http://aula.local/"});
    auto bar = window->exit_bar();
    ASSERT_TRUE(bar) << "there from the start of the load, whether or not the page ever finishes";
    EXPECT_EQ(bar->hint, "Para cerrar, acerca el mouse al borde de arriba.");
    EXPECT_EQ(button_texts(), (std::vector<std::string>{"Cerrar Pelorant #a93a22", "Pantalla completa #5a4a42"}));

    // Pages the web view makes itself are in the main frame too: the teacher's way out stays. The local host
    // name over the network is a server's page like any other.
    for (const char* url :
         {"data:text/html,hola", "about:blank", "blob:http://aula.local/1", "http://pelorant.invalid/index.html"}) {
        // data:, about: and blob: pages and the local host name over http all keep the bar; only
        // the local scheme's address removes it.
        load(url);
        EXPECT_TRUE(window->exit_bar()) << url;
    }
    load("pelorant://pelorant.invalid/index.html?cambiar=1");
    EXPECT_FALSE(window->exit_bar());
    // Six Finished events: the first local load, the four in the loop and the last local load; the
    // Started-only server load adds none.
    EXPECT_EQ(window->webview_focus_calls(), 6) << "every finished page still gets the keyboard focus";
}

// The hint is counted per origin of scheme, host and port, over the whole run. Opaque and local
// pages never count, and going back to an origin already hinted adds nothing.
TEST_F(ExitBarTest, TheHintShowsOncePerServerOriginInARun) {
    struct Step {
        const char* url;
        int hints;
        const char* reason;
    } const steps[] = {
        {"pelorant://pelorant.invalid/index.html", 0, "not on the local screen"},
        {"http://aula.local/", 1, "the server's first page"},
        {"http://aula.local/otra.html?x=1", 1, "a second page of the same origin"},
        {"data:text/html,hola", 1, "an opaque origin is no server's"},
        {"http://aula.local:8080/", 2, "another port is another origin"},
        {"pelorant://pelorant.invalid/index.html?cambiar=1", 2, "the local screen in between"},
        {"http://aula.local/", 2, "back on the first server: the run has shown its hint"},
        {"https://aula.local/", 3, "another scheme is another origin"},
    };
    for (const auto& step : steps) {
        load(step.url);
        EXPECT_EQ(window->exit_bar_hints(), step.hints) << step.url << ": " << step.reason;
    }
    app.built()->page_load(*window, {Kind::Started, "http://nueva.local/"});
    // A new origin that has only started loading leaves the count at 3.
    EXPECT_EQ(window->exit_bar_hints(), 3) << "the hint waits for the page to have loaded";
}

TEST_F(ExitBarTest, ButtonsTakeTheRoadOfTheKeys) {
    net->set_local_base("pelorant://pelorant.invalid/");
    load("http://aula.local/");
    auto bar = window->exit_bar();
    ASSERT_TRUE(bar && bar->buttons.size() == 2);
    const auto& quit = bar->buttons[0].press;
    const auto& fullscreen = bar->buttons[1].press;

    // With a password lock, each button opens the teacher's prompt instead of acting.
    program_data.lock_with("clave");
    for (const auto& press : {quit, fullscreen}) {
        // The prompt is cancelled before each press, so every press opens its own prompt and the
        // submit afterwards goes to the fullscreen press.
        window->cancel_prompt();
        press();
        EXPECT_TRUE(window->prompt_open()) << "with the lock on, the teacher's prompt";
    }
    // The window starts in fullscreen and no exit code is set, so neither action ran before a
    // password.
    EXPECT_TRUE(window->fullscreen() && !app.exit_code()) << "nothing ran without the password";
    // The prompt that the last press opened is for its own action.
    window->submit_prompt("clave");
    // The password is checked in a task, so settling runs it; only fullscreen is toggled off, and
    // the quit prompt cancelled earlier stays without effect.
    app.fake_tasks().settle();
    EXPECT_FALSE(window->fullscreen());
    EXPECT_FALSE(app.exit_code());

    window->cancel_prompt();
    quit();
    window->submit_prompt("clave");
    app.fake_tasks().settle();
    EXPECT_EQ(app.exit_code(), 0);

    // Removing the kiosk file lifts the lock, so the next press toggles fullscreen back on at once
    // with no prompt.
    program_data.remove_kiosk_file();
    fullscreen();
    EXPECT_TRUE(window->fullscreen()) << "without the lock, the action at once";
    EXPECT_FALSE(window->prompt_open());
}

}  // namespace
