#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/prompt_settles.hpp"
#include "shell/window.hpp"

namespace shell::webview2 {

// The password prompt of a window: a native child window laid over the whole web view, above it in the
// window order, so that no page takes the focus, the keys or the pointer from it. Everything here runs on the
// loop.
class NativePasswordPrompt {
public:
    // `parent` is the top-level window; `closed` runs after the prompt closed (the web view takes the focus).
    NativePasswordPrompt(HWND parent, std::function<void()> closed);
    ~NativePasswordPrompt();
    NativePasswordPrompt(const NativePasswordPrompt&) = delete;
    NativePasswordPrompt& operator=(const NativePasswordPrompt&) = delete;

    bool is_open() const { return panel_ != nullptr; }
    // While a prompt is open, the new one never shows: its `closed` runs at once.
    void open(PasswordPrompt prompt);
    // Closes the prompt as its cancel button does.
    void close();
    // The window is going: the open prompt ends with it.
    void window_ended();
    // Follows the parent's client area and stays above the web view's window.
    void layout();
    // Gives the field the focus again.
    void focus();
    // A key message of the window while the prompt is open: Enter submits, Escape closes, Tab moves between
    // the prompt's controls, everything else goes to the focused control. True when it was taken here.
    bool on_key(MSG& message);

private:
    static LRESULT CALLBACK panel_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static LRESULT CALLBACK field_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
    void paint();
    void draw_button(const DRAWITEMSTRUCT& item);
    void make_fonts();
    // Takes the prompt down; `passed` tells a submit that passed from every other end.
    void end(bool passed);
    void submit();
    void settle(const std::optional<std::string>& failure);
    int px(double logical) const;
    RECT card() const;

    HWND parent_;
    std::function<void()> closed_;
    HWND panel_ = nullptr;
    HWND field_ = nullptr;
    HWND accept_ = nullptr;
    HWND cancel_ = nullptr;
    WNDPROC field_default_ = nullptr;
    HFONT font_ = nullptr;
    HFONT action_font_ = nullptr;
    HBRUSH field_brush_ = nullptr;
    UINT dpi_ = 96;
    std::wstring message_;
    PasswordPrompt prompt_;
    PromptSettles settles_;
};

}  // namespace shell::webview2
