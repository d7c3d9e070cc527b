#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <vector>

#include "shell/exit_bar_motion.hpp"
#include "shell/window.hpp"

namespace shell::webview2 {

// The exit bar of a window: native child windows above the web view's, so that no page sees or stops the
// pointer on them. A hot zone along the top edge takes the pointer; the panel with the hint and the buttons
// slides down from above the edge. Everything here runs on the loop.
class NativeExitBar {
public:
    // `parent` is the top-level window; `pressed` runs after a button's action was handed on (the web view takes
    // the focus back).
    NativeExitBar(HWND parent, std::function<void()> pressed);
    ~NativeExitBar();
    NativeExitBar(const NativeExitBar&) = delete;
    NativeExitBar& operator=(const NativeExitBar&) = delete;

    // Lays the bar out, in place of the one there (its motion goes on), or takes it away.
    void set(std::optional<ExitBar> bar);
    // The first display with the hint; nothing without a bar.
    void show_hint();
    // Follows the parent's client area and its DPI, above the web view's window; a prompt goes above it afterwards.
    void layout();

private:
    static LRESULT CALLBACK zone_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static LRESULT CALLBACK panel_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static LRESULT CALLBACK button_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle_panel(UINT message, WPARAM wparam, LPARAM lparam);
    // The pointer's and the focus's part, from the zone, the panel and its controls.
    void pointer_event(HWND window, UINT message);

    void create_windows();
    void destroy_windows();
    void make_fonts();
    // The panel's size and its controls' places, for the hint shown or not, at the window's width.
    void measure();
    // Brings the motion up to now and draws the panel where it is; the timer follows what comes next.
    void tick();
    void paint();
    void draw_button(const DRAWITEMSTRUCT& item);
    int px(double logical) const;

    HWND parent_;
    std::function<void()> pressed_;
    std::optional<ExitBar> bar_;
    ExitBarMotion motion_;
    HWND zone_ = nullptr;
    HWND panel_ = nullptr;
    HWND hint_ = nullptr;
    std::vector<HWND> buttons_;
    WNDPROC button_default_ = nullptr;
    HFONT font_ = nullptr;
    HFONT hint_font_ = nullptr;
    HBRUSH panel_brush_ = nullptr;
    UINT dpi_ = 0;
    SIZE panel_size_{};
    // Whether the hint takes its place in the panel as measured.
    bool hint_laid_ = false;
    // Between the pointer's entering the panel (or a control in it) and its leaving.
    bool pointer_in_panel_ = false;
};

}  // namespace shell::webview2
