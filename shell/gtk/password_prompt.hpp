#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "shell/prompt_settles.hpp"
#include "shell/window.hpp"

namespace shell::gtk {

// The password prompt of a window: native widgets in the window's overlay, above the web view, which is
// insensitive while the prompt is open, so that no page takes the focus, the keys or the pointer from it.
// Everything here runs on the loop.
class NativePasswordPrompt {
public:
    // `overlay` holds `view` as its main child.
    NativePasswordPrompt(GtkOverlay* overlay, GtkWidget* view);
    ~NativePasswordPrompt();
    NativePasswordPrompt(const NativePasswordPrompt&) = delete;
    NativePasswordPrompt& operator=(const NativePasswordPrompt&) = delete;

    bool is_open() const { return shade_ != nullptr; }
    // While a prompt is open, the new one never shows: its `closed` runs at once.
    void open(PasswordPrompt prompt);
    // Closes the prompt as its cancel button does.
    void close();
    // The window is going: the open prompt ends with it, without touching its widgets.
    void window_ended();
    // A key pressed in the window while the prompt is open: Escape closes it, every other key goes on to the
    // focused widget of the prompt. True when the key was taken here.
    bool on_key(const GdkEventKey& event);

private:
    // Takes the prompt down; `passed` tells a submit that passed from every other end.
    void end(bool passed);
    void submit();
    void settle(const std::optional<std::string>& failure);

    GtkOverlay* overlay_;
    GtkWidget* view_;
    GtkCssProvider* css_ = nullptr;
    GtkWidget* shade_ = nullptr;
    GtkWidget* field_ = nullptr;
    GtkWidget* message_ = nullptr;
    PasswordPrompt prompt_;
    PromptSettles settles_;
};

}  // namespace shell::gtk
