#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/result.hpp"
#include "shell/window.hpp"

namespace pelorant {

// The title of a window whose settings name none.
inline constexpr std::string_view default_window_title = "App";

// A margin kept free at the work area's edges.
struct ScreenMargin {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const ScreenMargin&) const = default;
};

struct Position {
    double x = 0;
    double y = 0;
    bool operator==(const Position&) const = default;
};

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    bool operator==(const Color&) const = default;
};

struct BackdropEffects {
    std::vector<std::string> effects;
    std::optional<std::string> state;
    std::optional<double> radius;
    std::optional<Color> color;
    bool operator==(const BackdropEffects&) const = default;
};

enum class Theme { Light, Dark };
enum class TitleBarMode { Visible, Transparent, Overlay };
enum class HiddenThrottling { Disabled, Suspend, Throttle };
enum class ScrollBarMode { Default, FluentOverlay };

// One window and its web view. Lengths and positions are logical pixels. The defaults are what an omitted
// setting means; the fields stand in the order in which the settings reader takes their keys.
struct WindowSettings {
    std::string label = std::string(shell::main_window_label);
    bool create = true;
    // A page of the local screen by path, or a full address.
    std::string url = "index.html";
    std::optional<std::string> agent_string;
    bool file_drop_events = true;
    bool center = false;
    std::optional<double> x;
    std::optional<double> y;
    double width = 800;
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    std::optional<std::variant<bool, ScreenMargin>> keep_on_screen;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    std::string title = std::string(default_window_title);
    bool fullscreen = false;
    bool focus = true;
    bool focusable = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool pinned_below = false;
    bool pinned_above = false;
    bool on_every_desktop = false;
    bool capture_protected = false;
    bool hidden_from_taskbar = false;
    std::optional<std::string> native_class_name;
    bool no_redirect_surface = false;
    std::optional<Theme> theme;
    TitleBarMode title_bar_mode = TitleBarMode::Visible;
    std::optional<Position> mac_buttons_inset;
    bool title_text_hidden = false;
    bool first_click_through = false;
    std::optional<std::string> mac_tab_group;
    std::optional<std::string> engine_arguments;
    bool shadow = true;
    std::optional<BackdropEffects> backdrop_effects;
    bool incognito = false;
    std::optional<std::string> parent;
    std::optional<std::string> proxy_address;
    bool zoom_shortcuts = false;
    bool engine_extensions = false;
    bool https_local_origin = false;
    std::optional<bool> devtools;
    std::optional<Color> fill_color;
    std::optional<HiddenThrottling> hidden_throttling;
    bool scripts_off = false;
    bool link_previews = true;
    bool no_input_accessory_bar = false;
    // Relative to the user's local application-data folder.
    std::optional<std::string> data_folder;
    std::optional<std::array<std::uint8_t, 16>> data_store_id;
    ScrollBarMode scroll_bar_mode = ScrollBarMode::Default;
    bool bound_domains_only = false;
    std::optional<std::string> android_activity;
    std::optional<std::string> opener_activity;
    std::optional<std::string> requesting_scene;
    bool form_autofill = true;

    bool operator==(const WindowSettings&) const = default;
};

// The client's one window: the main window, built by the client itself, full screen on the local screen.
WindowSettings client_window_settings();

// Reads window settings from a JSON object: an omitted key (or null for an optional setting) takes its
// default, unknown keys are ignored, and a present key of the wrong type fails the whole read.
lib::Result<WindowSettings> read_window_settings(const nlohmann::json& object);

}  // namespace pelorant
