/*
 * Declares the fake ICoreWebView2Controller and the JSON form of rectangles. A Controller builds
 * its WebView on the same Life, which holds the browser state the environment passed in. Most
 * methods pass life_->usable() to FAKE_WEBVIEW2_ENTER. The host-visible properties (visibility,
 * bounds, zoom, parent) live in plain fields next to the child window it owns, with one handler
 * list for each event it raises. The interface members it leaves out are declared through
 * FAKE_WEBVIEW2_LOUD.
 */
#pragma once

#include <memory>
#include <nlohmann/json.hpp>

#include "tests/support/webview2_fake/com.hpp"
#include "tests/support/webview2_fake/session.hpp"
#include "tests/support/webview2_fake/web_view.hpp"

namespace fake_webview2 {

// {left, top, right, bottom}, as the records and replies give rectangles.
nlohmann::json rect_json(const RECT& rect);

// The controller and the child window that stands for the page in the host's window: it takes the focus and the
// keys as the browser's window would, raising AcceleratorKeyPressed for the keys the runtime counts as
// accelerators.
class Controller final : public Com<ICoreWebView2Controller, IID_ICoreWebView2Controller> {
public:
    // Creates the child window at once, so parent must already be a window; the Environment checks
    // that before constructing.
    Controller(std::shared_ptr<Life::Browser> browser, HWND parent);
    ~Controller() override;

    HWND parent() const { return parent_; }
    // Not an owning pointer: it stays valid while web_view_ holds its reference.
    WebView* web_view() const { return web_view_.get(); }
    // The event the browser raises for a key while the page has the focus; true when the host handled it.
    bool raise_accelerator_key(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtual_key, INT lparam);
    // The browser process ended: its window goes.
    void browser_exited();
    // A JSON snapshot of the properties and both window handles, in the shape replies to the test
    // use.
    nlohmann::json state() const;

    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override;
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
    HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoom) override;
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoom) override;
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
    HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                           EventRegistrationToken* token) override;
    // Removal makes no usability check, so a handler can still be removed after Close.
    HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) override {
        return got_focus_.remove(token);
    }
    HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                            EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) override {
        return lost_focus_.remove(token);
    }
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                        EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) override {
        return accelerator_key_pressed_.remove(token);
    }
    HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override;
    HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) override;
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** web_view) override;

    HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler*,
                                                    EventRegistrationToken*) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2Controller, add_ZoomFactorChanged) HRESULT STDMETHODCALLTYPE
        remove_ZoomFactorChanged(EventRegistrationToken) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2Controller, remove_ZoomFactorChanged) HRESULT STDMETHODCALLTYPE
        SetBoundsAndZoomFactor(RECT, double) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2Controller, SetBoundsAndZoomFactor) HRESULT STDMETHODCALLTYPE
        add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler*, EventRegistrationToken*) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2Controller, add_MoveFocusRequested) HRESULT STDMETHODCALLTYPE
        remove_MoveFocusRequested(EventRegistrationToken) override
        FAKE_WEBVIEW2_LOUD(ICoreWebView2Controller, remove_MoveFocusRequested)

            private : static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    // Reached only for messages whose window is window_, as window_procedure checks.
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
    void focus_changed(bool got);

    // Shared with web_view_, so both see the same closed flag and browser state.
    std::shared_ptr<Life> life_;
    HWND parent_;
    // Null before creation and after Close or browser_exited; every DestroyWindow call checks it
    // first.
    HWND window_ = nullptr;
    // Starts true to match the WS_VISIBLE the window is created with.
    bool visible_ = true;
    // All zero until put_Bounds, in line with the window's 0x0 start.
    RECT bounds_{};
    // Changed only by put_ZoomFactor, and it does not affect painting.
    double zoom_ = 1.0;
    // Must be declared after life_: the constructor builds it from life_, and members initialize
    // in declaration order.
    Ref<WebView> web_view_;
    // One list per event; each is raised only from this class's own handlers of window messages.
    Handlers<ICoreWebView2AcceleratorKeyPressedEventHandler> accelerator_key_pressed_;
    Handlers<ICoreWebView2FocusChangedEventHandler> got_focus_;
    Handlers<ICoreWebView2FocusChangedEventHandler> lost_focus_;
};

}  // namespace fake_webview2
