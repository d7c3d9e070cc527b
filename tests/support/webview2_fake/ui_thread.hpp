#pragma once

#include <windows.h>

#include <functional>

// The thread that created the environment: every completion handler and event runs there, from its message loop,
// carried by a hidden message-only window of the fake's own, as the runtime raises them.
namespace fake_webview2::ui {

// Makes the calling thread the UI thread, once; later calls from any thread change nothing.
void start();
bool is_ui_thread();
HINSTANCE module();

// Runs the work on the UI thread from its message loop; callable from any thread.
void post(std::function<void()> work);
// Runs the work on the UI thread after the time; called on the UI thread.
void after(UINT milliseconds, std::function<void()> work);

}  // namespace fake_webview2::ui
