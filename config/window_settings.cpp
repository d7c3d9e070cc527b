/*
 * Turns a JSON object into WindowSettings and supplies the client's own window settings. Small
 * parser functions each accept one JSON shape and return a Result. `optional` wraps a parser so
 * that null yields an empty optional, and `one_of` maps a fixed table of names to an enum value. A
 * Reader walks one object's keys, runs the given parser on each key that is present and stores the
 * result in the field, and stops after the first failure, which `finish` then reports.
 * read_window_settings starts from the struct's defaults, so a key that is absent keeps its
 * default.
 */
#include "config/window_settings.hpp"

#include <limits>
#include <utility>

#include "lib/url/url.hpp"

namespace pelorant {

namespace {

using nlohmann::json;

lib::Result<bool> boolean(const json& value) {
    if (!value.is_boolean()) return lib::fail("expected a boolean");
    return value.get<bool>();
}

lib::Result<double> number(const json& value) {
    if (!value.is_number()) return lib::fail("expected a number");
    return value.get<double>();
}

lib::Result<std::string> text(const json& value) {
    if (!value.is_string()) return lib::fail("expected a string");
    return value.get<std::string>();
}

template <class T>
lib::Result<T> unsigned_integer(const json& value) {
    // The unsigned form is checked first, so a large value read as unsigned is never reinterpreted
    // through int64_t.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= std::numeric_limits<T>::max()) {
        return static_cast<T>(value.get<std::uint64_t>());
    }
    // Values built in code rather than parsed hold non-negative integers as signed ones.
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
        static_cast<std::uint64_t>(value.get<std::int64_t>()) <= std::numeric_limits<T>::max()) {
        return static_cast<T>(value.get<std::int64_t>());
    }
    return lib::fail("expected an integer from 0 to " + std::to_string(std::numeric_limits<T>::max()));
}

// A setting that may be absent: null means absent too.
template <class Parse>
auto optional(Parse parse) {
    // The value type of the returned optional is taken from the wrapped parser's Result. A failure
    // from the wrapped parser is passed on with its message unchanged.
    return [parse](const json& value) -> lib::Result<std::optional<typename decltype(parse(value))::value_type>> {
        using T = typename decltype(parse(value))::value_type;
        if (value.is_null()) return std::optional<T>();
        auto parsed = parse(value);
        if (!parsed) return lib::fail(std::move(parsed).error());
        return std::optional<T>(std::move(parsed).value());
    };
}

// One of a fixed set of names, letter case significant.
template <class E, std::size_t N>
auto one_of(const std::pair<std::string_view, E> (&names)[N]) {
    // The lambda holds a reference to the name table, which is why the tables below live at
    // namespace scope. The error lists the names in table order: for theme_names it reads
    // `expected one of "light", "dark"`. Matching is exact, so "Dark" fails.
    return [&names](const json& value) -> lib::Result<E> {
        std::string expected = "expected one of";
        for (std::size_t i = 0; i < N; ++i)
            expected += std::string(i ? ", \"" : " \"") + std::string(names[i].first) + "\"";
        if (!value.is_string()) return lib::fail(expected);
        for (const auto& [name, choice] : names) {
            if (value.get_ref<const std::string&>() == name) return choice;
        }
        return lib::fail(expected);
    };
}

// The text must parse as a URL, but the original string is returned, not a normalised form of it.
lib::Result<std::string> url(const json& value) {
    if (!value.is_string()) return lib::fail("expected a URL");
    auto parsed = lib::url::parse(value.get_ref<const std::string&>());
    if (!parsed) return lib::fail("expected a URL: " + parsed.error());
    return value.get<std::string>();
}

// A single non-string element fails the whole array. An empty array gives an empty vector.
lib::Result<std::vector<std::string>> texts(const json& value) {
    if (!value.is_array()) return lib::fail("expected an array of strings");
    std::vector<std::string> out;
    for (const auto& item : value) {
        if (!item.is_string()) return lib::fail("expected an array of strings");
        out.push_back(item.get<std::string>());
    }
    return out;
}

// Reads the keys of one JSON object into fields, keeping the first failure.
class Reader {
public:
    // Keeps a reference to the object, so the object must outlive the Reader.
    explicit Reader(const json& object) : object_(object) {}

    // Once an error is recorded, every later read does nothing, so the reported error names the
    // first bad key in call order. An absent key, or a failed parse, leaves the field as it was.
    template <class T, class Parse>
    void read(std::string_view key, T& field, Parse parse) {
        if (error_) return;
        auto found = object_.find(key);
        if (found == object_.end()) return;
        auto parsed = parse(*found);
        if (!parsed) {
            error_ = "invalid value for `" + std::string(key) + "`: " + parsed.error();
            return;
        }
        field = std::move(parsed).value();
    }

    // Returns the filled value only if no read failed. Otherwise it returns the first error.
    template <class T>
    lib::Result<T> finish(T value) {
        if (error_) return lib::fail(std::move(*error_));
        return value;
    }

private:
    const json& object_;
    std::optional<std::string> error_;
};

lib::Status expect_object(const json& value) {
    if (!value.is_object()) return lib::fail("expected an object");
    return {};
}

// A present `width` or `height` is parsed before the presence check. So {"width": 10} fails with
// the generic message, and {"width": -1, "height": 2} fails with "invalid value for `width`:
// expected an integer from 0 to 4294967295".
lib::Result<std::variant<bool, ScreenMargin>> keep_on_screen(const json& value) {
    if (value.is_boolean()) return std::variant<bool, ScreenMargin>(value.get<bool>());
    if (!value.is_object()) return lib::fail("expected a boolean or an object with `width` and `height`");
    ScreenMargin margin;
    Reader reader(value);
    reader.read("width", margin.width, unsigned_integer<std::uint32_t>);
    reader.read("height", margin.height, unsigned_integer<std::uint32_t>);
    // This check runs before `finish`, so a missing key takes precedence over a bad value of the
    // other key.
    if (!value.contains("width") || !value.contains("height")) {
        return lib::fail("expected a boolean or an object with `width` and `height`");
    }
    auto read = reader.finish(margin);
    if (!read) return lib::fail(std::move(read).error());
    return std::variant<bool, ScreenMargin>(*read);
}

// Both keys are required and must be numbers. Other keys in the object are ignored.
lib::Result<Position> position(const json& value) {
    if (!value.is_object() || !value.contains("x") || !value.contains("y")) {
        return lib::fail("expected an object with `x` and `y`");
    }
    Position out;
    Reader reader(value);
    reader.read("x", out.x, number);
    reader.read("y", out.y, number);
    return reader.finish(out);
}

// Red, green and blue, and optionally alpha, each from 0 to 255.
lib::Result<Color> color(const json& value) {
    const char* expected = "expected an array of three or four integers from 0 to 255";
    if (!value.is_array() || value.size() < 3 || value.size() > 4) return lib::fail(expected);
    // Alpha stays 255 when only three parts are given: [10, 20, 30] becomes Color{10, 20, 30,
    // 255]. Any bad element yields the same overall message.
    std::uint8_t parts[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < value.size(); ++i) {
        auto part = unsigned_integer<std::uint8_t>(value[i]);
        if (!part) return lib::fail(expected);
        parts[i] = *part;
    }
    return Color{parts[0], parts[1], parts[2], parts[3]};
}

// `effects` is optional here: an absent key keeps the empty vector. Errors from inner keys are
// later wrapped by the outer reader, for example "invalid value for `backdropEffects`: invalid
// value for `radius`: expected a number".
lib::Result<BackdropEffects> backdrop_effects(const json& value) {
    if (auto object = expect_object(value); !object) return lib::fail(std::move(object).error());
    BackdropEffects out;
    Reader reader(value);
    reader.read("effects", out.effects, texts);
    reader.read("state", out.state, optional(text));
    reader.read("radius", out.radius, optional(number));
    reader.read("color", out.color, optional(color));
    return reader.finish(std::move(out));
}

// Exactly 16 elements, each one a byte.
lib::Result<std::array<std::uint8_t, 16>> data_store_id(const json& value) {
    const char* expected = "expected an array of 16 integers from 0 to 255";
    if (!value.is_array() || value.size() != 16) return lib::fail(expected);
    std::array<std::uint8_t, 16> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto byte = unsigned_integer<std::uint8_t>(value[i]);
        if (!byte) return lib::fail(expected);
        out[i] = *byte;
    }
    return out;
}

// The tables' order sets the order of names in `one_of` error messages. They must stay at
// namespace scope because `one_of` holds references to them.
const std::pair<std::string_view, Theme> theme_names[] = {{"light", Theme::Light}, {"dark", Theme::Dark}};
const std::pair<std::string_view, TitleBarMode> title_bar_names[] = {
    {"visible", TitleBarMode::Visible}, {"transparent", TitleBarMode::Transparent}, {"overlay", TitleBarMode::Overlay}};
const std::pair<std::string_view, HiddenThrottling> throttling_names[] = {{"disabled", HiddenThrottling::Disabled},
                                                                          {"suspend", HiddenThrottling::Suspend},
                                                                          {"throttle", HiddenThrottling::Throttle}};
const std::pair<std::string_view, ScrollBarMode> scroll_bar_names[] = {{"default", ScrollBarMode::Default},
                                                                       {"fluentOverlay", ScrollBarMode::FluentOverlay}};

}  // namespace

// Changes only these fields. Every other field, the label included, keeps the struct's defaults.
WindowSettings client_window_settings() {
    WindowSettings settings;
    // The client builds the window itself, with its page script and hooks attached.
    settings.create = false;
    settings.width = 1100;
    settings.height = 760;
    settings.title = "Pelorant";
    settings.fullscreen = true;
    return settings;
}

// Only the non-object case gets the "invalid window settings" prefix. A key failure comes back as
// "invalid value for `key`: ...". Keys without `optional` reject null: for example, "width": null
// or "titleBarMode": null fails the read.
lib::Result<WindowSettings> read_window_settings(const json& object) {
    if (!object.is_object()) return lib::fail("invalid window settings: expected an object");
    WindowSettings s;
    Reader r(object);
    r.read("label", s.label, text);
    r.read("create", s.create, boolean);
    r.read("url", s.url, text);
    r.read("agentString", s.agent_string, optional(text));
    r.read("fileDropEvents", s.file_drop_events, boolean);
    r.read("center", s.center, boolean);
    r.read("x", s.x, optional(number));
    r.read("y", s.y, optional(number));
    r.read("width", s.width, number);
    r.read("height", s.height, number);
    r.read("minWidth", s.min_width, optional(number));
    r.read("minHeight", s.min_height, optional(number));
    r.read("maxWidth", s.max_width, optional(number));
    r.read("maxHeight", s.max_height, optional(number));
    r.read("keepOnScreen", s.keep_on_screen, optional(keep_on_screen));
    r.read("resizable", s.resizable, boolean);
    r.read("maximizable", s.maximizable, boolean);
    r.read("minimizable", s.minimizable, boolean);
    r.read("closable", s.closable, boolean);
    r.read("title", s.title, text);
    r.read("fullscreen", s.fullscreen, boolean);
    r.read("focus", s.focus, boolean);
    r.read("focusable", s.focusable, boolean);
    r.read("transparent", s.transparent, boolean);
    r.read("maximized", s.maximized, boolean);
    r.read("visible", s.visible, boolean);
    r.read("decorations", s.decorations, boolean);
    r.read("pinnedBelow", s.pinned_below, boolean);
    r.read("pinnedAbove", s.pinned_above, boolean);
    r.read("onEveryDesktop", s.on_every_desktop, boolean);
    r.read("captureProtected", s.capture_protected, boolean);
    r.read("hiddenFromTaskbar", s.hidden_from_taskbar, boolean);
    r.read("nativeClassName", s.native_class_name, optional(text));
    r.read("noRedirectSurface", s.no_redirect_surface, boolean);
    r.read("theme", s.theme, optional(one_of(theme_names)));
    r.read("titleBarMode", s.title_bar_mode, one_of(title_bar_names));
    r.read("macButtonsInset", s.mac_buttons_inset, optional(position));
    r.read("titleTextHidden", s.title_text_hidden, boolean);
    r.read("firstClickThrough", s.first_click_through, boolean);
    r.read("macTabGroup", s.mac_tab_group, optional(text));
    r.read("engineArguments", s.engine_arguments, optional(text));
    r.read("shadow", s.shadow, boolean);
    r.read("backdropEffects", s.backdrop_effects, optional(backdrop_effects));
    r.read("incognito", s.incognito, boolean);
    r.read("parent", s.parent, optional(text));
    r.read("proxyAddress", s.proxy_address, optional(url));
    r.read("zoomShortcuts", s.zoom_shortcuts, boolean);
    r.read("engineExtensions", s.engine_extensions, boolean);
    r.read("httpsLocalOrigin", s.https_local_origin, boolean);
    r.read("devtools", s.devtools, optional(boolean));
    r.read("fillColor", s.fill_color, optional(color));
    r.read("hiddenThrottling", s.hidden_throttling, optional(one_of(throttling_names)));
    r.read("scriptsOff", s.scripts_off, boolean);
    r.read("linkPreviews", s.link_previews, boolean);
    r.read("noInputAccessoryBar", s.no_input_accessory_bar, boolean);
    r.read("dataFolder", s.data_folder, optional(text));
    r.read("dataStoreId", s.data_store_id, optional(data_store_id));
    r.read("scrollBarMode", s.scroll_bar_mode, one_of(scroll_bar_names));
    r.read("boundDomainsOnly", s.bound_domains_only, boolean);
    r.read("androidActivity", s.android_activity, optional(text));
    r.read("openerActivity", s.opener_activity, optional(text));
    r.read("requestingScene", s.requesting_scene, optional(text));
    r.read("formAutofill", s.form_autofill, boolean);
    // Moved out so the strings and vectors are not copied into the Result.
    return r.finish(std::move(s));
}

}  // namespace pelorant
