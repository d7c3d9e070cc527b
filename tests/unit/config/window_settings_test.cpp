/*
 * Checks read_window_settings, which turns a JSON object of camel-case keys into a WindowSettings,
 * and client_window_settings, the program's own window settings. key_cases gives each of the 63
 * keys one value that differs from its default and one value the reader must refuse. With it, the
 * tests show that every key is read, that each key reaches a field of its own, and that a bad
 * value fails naming its key. Other tests cover the defaults, the other forms of compound
 * settings, null, unknown keys, and the client settings as the defaults with five keys changed.
 */
#include "config/window_settings.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using pelorant::read_window_settings;
using pelorant::WindowSettings;

// Every key with a value of its type that differs from the default, and a value of a wrong type.
struct KeyCase {
    const char* key;
    // Must differ from the default, so that reading the key alone gives something other than
    // WindowSettings{}.
    json valid;
    // Must be refused, whether it has the wrong JSON type or the right type with a bad value, such
    // as a negative margin, a colour part of 256, 15 data store values or "Dark".
    json wrong;
};

const std::vector<KeyCase>& key_cases() {
    // The static builds the list once and hands out the same reference on every call.
    static const std::vector<KeyCase> cases = {
        {"label", "other", 1},
        {"create", false, "no"},
        {"url", "https://example.org/", false},
        {"agentString", "agent", 1},
        {"fileDropEvents", false, 0},
        {"center", true, "yes"},
        {"x", 10, "10"},
        {"y", 10.5, true},
        {"width", 1100, "1100"},
        {"height", 760, json::array()},
        {"minWidth", 1, "1"},
        {"minHeight", 1, "1"},
        {"maxWidth", 1, "1"},
        {"maxHeight", 1, "1"},
        {"keepOnScreen", {{"width", 4}, {"height", 8}}, {{"width", -4}, {"height", 8}}},
        {"resizable", false, "false"},
        {"maximizable", false, 1},
        {"minimizable", false, 1},
        {"closable", false, 1},
        {"title", "Pelorant", 1},
        {"fullscreen", true, 1},
        {"focus", false, 1},
        {"focusable", false, 1},
        {"transparent", true, 1},
        {"maximized", true, 1},
        {"visible", false, 1},
        {"decorations", false, 1},
        {"pinnedBelow", true, 1},
        {"pinnedAbove", true, 1},
        {"onEveryDesktop", true, 1},
        {"captureProtected", true, 1},
        {"hiddenFromTaskbar", true, 1},
        {"nativeClassName", "Class", 1},
        {"noRedirectSurface", true, 1},
        {"theme", "dark", "Dark"},
        {"titleBarMode", "overlay", "Overlay"},
        {"macButtonsInset", {{"x", 1}, {"y", 2}}, {{"x", 1}}},
        {"titleTextHidden", true, 1},
        {"firstClickThrough", true, 1},
        {"macTabGroup", "group", 1},
        {"engineArguments", "--flag", 1},
        {"shadow", false, 1},
        {"backdropEffects", {{"effects", {"mica"}}}, {{"effects", "mica"}}},
        {"incognito", true, 1},
        {"parent", "main", 1},
        {"proxyAddress", "http://127.0.0.1:3128", "not a url"},
        {"zoomShortcuts", true, 1},
        {"engineExtensions", true, 1},
        {"httpsLocalOrigin", true, 1},
        {"devtools", false, "off"},
        {"fillColor", {1, 2, 3}, {1, 2, 256}},
        {"hiddenThrottling", "suspend", "sometimes"},
        {"scriptsOff", true, 1},
        {"linkPreviews", false, 1},
        {"noInputAccessoryBar", true, 1},
        {"dataFolder", "profile", 1},
        {"dataStoreId", json(std::vector<int>(16, 7)), json(std::vector<int>(15, 7))},
        {"scrollBarMode", "fluentOverlay", "FluentOverlay"},
        {"boundDomainsOnly", true, 1},
        {"androidActivity", "main", 1},
        {"openerActivity", "main", 1},
        {"requestingScene", "scene", 1},
        {"formAutofill", false, 1},
    };
    return cases;
}

TEST(ReadWindowSettings, TheTableNamesSixtyThreeDistinctKeys) {
    std::set<std::string> keys;
    for (const auto& c : key_cases()) keys.insert(c.key);
    // The distinct-key count and the list length are both 63, so no key appears twice.
    EXPECT_EQ(keys.size(), 63u);
    EXPECT_EQ(key_cases().size(), 63u);
}

TEST(ReadWindowSettings, AnEmptyObjectGivesEveryDefault) {
    auto read = read_window_settings(json::object());
    ASSERT_TRUE(read.ok()) << read.error();
    // Whole-struct equality covers every field; the lines after it spot-check a few named
    // defaults.
    EXPECT_EQ(read.value(), WindowSettings{});
    EXPECT_EQ(read->label, "main");
    EXPECT_TRUE(read->create);
    EXPECT_EQ(read->url, "index.html");
    EXPECT_EQ(read->width, 800);
    EXPECT_EQ(read->height, 600);
    EXPECT_EQ(read->title, pelorant::default_window_title);
    EXPECT_FALSE(read->fullscreen);
}

TEST(ReadWindowSettings, EveryKeyReachesItsOwnSetting) {
    for (const auto& c : key_cases()) {
        auto read = read_window_settings(json{{c.key, c.valid}});
        ASSERT_TRUE(read.ok()) << c.key << ": " << read.error();
        // A result that differs from the defaults shows the key is read at all.
        EXPECT_NE(read.value(), WindowSettings{}) << c.key << " changed nothing";
    }
    // Reading all keys at once changes as many settings as reading them one by one: no two keys share one.
    json all = json::object();
    for (const auto& c : key_cases()) all[c.key] = c.valid;
    auto read = read_window_settings(all);
    ASSERT_TRUE(read.ok()) << read.error();
    for (const auto& c : key_cases()) {
        // Dropping one key from the full object must change the result; if another key wrote the
        // same field, the result could stay the same.
        json without = all;
        without.erase(c.key);
        EXPECT_NE(read_window_settings(without).value(), read.value()) << c.key << " shares its setting";
    }
}

TEST(ReadWindowSettings, AWrongTypeFailsTheWholeReadNamingTheKey) {
    for (const auto& c : key_cases()) {
        auto read = read_window_settings(json{{c.key, c.wrong}});
        ASSERT_FALSE(read.ok()) << c.key;
        // The error must name the key in backticks.
        EXPECT_NE(read.error().find(std::string("`") + c.key + "`"), std::string::npos) << read.error();
    }
}

TEST(ReadWindowSettings, ReadsTheOtherFormsOfCompoundSettings) {
    auto read = read_window_settings(json{{"keepOnScreen", true},
                                          {"fillColor", {1, 2, 3, 4}},
                                          {"backdropEffects", {{"effects", json::array()}, {"radius", 3}}}});
    ASSERT_TRUE(read.ok()) << read.error();
    // keepOnScreen takes either a bool or a width and height margin.
    EXPECT_EQ(read->keep_on_screen, (std::variant<bool, pelorant::ScreenMargin>(true)));
    EXPECT_EQ(read->fill_color, (pelorant::Color{1, 2, 3, 4}));
    EXPECT_EQ(read->backdrop_effects->radius, 3);
    // A three-element fillColor gets an alpha of 255.
    EXPECT_EQ(read_window_settings(json{{"fillColor", {1, 2, 3}}})->fill_color, (pelorant::Color{1, 2, 3, 255}));
    // Parsed text holds unsigned integers, with the full unsigned 32-bit range.
    auto margin = read_window_settings(json::parse(R"({"keepOnScreen": {"width": 4294967295, "height": 0}})"));
    ASSERT_TRUE(margin.ok()) << margin.error();
    EXPECT_EQ(margin->keep_on_screen,
              (std::variant<bool, pelorant::ScreenMargin>(pelorant::ScreenMargin{4294967295u, 0})));
    // 4294967296 is one past the unsigned 32-bit range and fails; a fraction fails as well.
    EXPECT_FALSE(read_window_settings(json::parse(R"({"keepOnScreen": {"width": 4294967296, "height": 0}})")).ok());
    EXPECT_FALSE(read_window_settings(json::parse(R"({"keepOnScreen": {"width": 1.5, "height": 0}})")).ok());
}

TEST(ReadWindowSettings, NullMeansAbsentOnlyForOptionalSettings) {
    // Null counts as absent for optional settings, so the result equals the defaults; for width
    // and title it fails.
    auto optional = read_window_settings(json{{"x", nullptr}, {"devtools", nullptr}, {"theme", nullptr}});
    ASSERT_TRUE(optional.ok()) << optional.error();
    EXPECT_EQ(optional.value(), WindowSettings{});
    EXPECT_FALSE(read_window_settings(json{{"width", nullptr}}).ok());
    EXPECT_FALSE(read_window_settings(json{{"title", nullptr}}).ok());
}

TEST(ReadWindowSettings, IgnoresUnknownKeysAndRefusesWhatIsNoObject) {
    // Keys match by exact case, so "Width" is ignored even with a wrong-typed value.
    auto read = read_window_settings(json{{"unknownKey", 1}, {"Width", "x"}});
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value(), WindowSettings{});
    EXPECT_FALSE(read_window_settings(json::array()).ok());
    // Both an array and a JSON null are refused.
    EXPECT_FALSE(read_window_settings(json()).ok());
}

TEST(ClientWindowSettings, DiffersFromTheDefaultsInExactlyFiveSettings) {
    auto client = pelorant::client_window_settings();
    EXPECT_FALSE(client.create);
    EXPECT_EQ(client.width, 1100);
    EXPECT_EQ(client.height, 760);
    EXPECT_EQ(client.title, "Pelorant");
    EXPECT_TRUE(client.fullscreen);
    EXPECT_EQ(client.label, "main");
    EXPECT_EQ(client.url, "index.html");
    // With those five put back, nothing else is left to differ.
    WindowSettings defaults;
    client.create = defaults.create;
    client.width = defaults.width;
    client.height = defaults.height;
    client.title = defaults.title;
    client.fullscreen = defaults.fullscreen;
    // With the five fields put back, whole-struct equality shows that no other field differs.
    EXPECT_EQ(client, defaults);
}

TEST(ClientWindowSettings, IsWhatTheReaderMakesOfItsFiveKeys) {
    auto read = read_window_settings(
        json{{"create", false}, {"width", 1100}, {"height", 760}, {"title", "Pelorant"}, {"fullscreen", true}});
    ASSERT_TRUE(read.ok()) << read.error();
    // Reading the five keys gives exactly the client settings, so the reader and
    // client_window_settings agree.
    EXPECT_EQ(read.value(), pelorant::client_window_settings());
}

}  // namespace
