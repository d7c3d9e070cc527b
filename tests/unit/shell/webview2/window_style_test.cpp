/*
 * Checks the helpers that turn WindowOptions into Win32 window styles, scale logical pixels by a
 * DPI, and place a window over a monitor rectangle. A default WindowOptions gives the full framed
 * style, and each flag that is changed is checked for the bits it removes or adds.
 */
#include "shell/webview2/window_style.hpp"

#include <gtest/gtest.h>

namespace {

using namespace shell::webview2;

// True only when every bit of bits is set in style, whereas a plain mask test passes if any one
// bit is set.
bool has(DWORD style, DWORD bits) { return (style & bits) == bits; }

TEST(FramedStyle, FollowsTheWindowOptions) {
    shell::WindowOptions client;
    const DWORD framed = framed_style(client);
    EXPECT_TRUE(has(framed, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_FALSE(has(framed, WS_POPUP));

    shell::WindowOptions fixed;
    fixed.resizable = false;
    fixed.minimizable = false;
    const DWORD fixed_style = framed_style(fixed);
    EXPECT_TRUE(has(fixed_style, WS_CAPTION));
    EXPECT_FALSE(fixed_style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX));

    shell::WindowOptions bare;
    bare.decorations = false;
    const DWORD bare_style = framed_style(bare);
    EXPECT_TRUE(has(bare_style, WS_POPUP));
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so only the complete caption is ruled out
    // here.
    EXPECT_NE(bare_style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));

    shell::WindowOptions pinned;
    pinned.pinned_above = true;
    pinned.hidden_from_taskbar = true;
    EXPECT_TRUE(has(framed_ex_style(pinned), WS_EX_TOPMOST | WS_EX_TOOLWINDOW));
    EXPECT_EQ(framed_ex_style(client), 0u);
}

TEST(FullscreenStyle, IsBorderlessAndKeepsTheRest) {
    const DWORD framed = framed_style(shell::WindowOptions{});
    // WS_MAXIMIZE is added so that the test also shows fullscreen_style clearing the maximised
    // state.
    const DWORD full = fullscreen_style(framed | WS_MAXIMIZE);
    EXPECT_TRUE(has(full, WS_POPUP));
    EXPECT_FALSE(full & (WS_CAPTION | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MAXIMIZE));
    EXPECT_TRUE(has(full, WS_MINIMIZEBOX | WS_SYSMENU | WS_CLIPCHILDREN));
}

TEST(Scaled, TurnsLogicalPixelsIntoTheWindowsPixels) {
    EXPECT_EQ(scaled(1100, 96), 1100);
    EXPECT_EQ(scaled(1100, 144), 1650);
    EXPECT_EQ(scaled(760, 120), 950);
    EXPECT_EQ(scaled(801, 120), 1001);  // 1001.25
    // 10.5 at 96 DPI stays 10.5 and comes back as 11, so a half is rounded up, while 1001.25 above
    // comes back as 1001.
    EXPECT_EQ(scaled(10.5, 96), 11);
    // A DPI the system could not name counts as 96.
    EXPECT_EQ(scaled(800, 0), 800);
}

TEST(Covering, IsTheWholeMonitorAlsoLeftOfOrAboveThePrimary) {
    const Placement primary = covering(RECT{0, 0, 1920, 1080});
    EXPECT_EQ(primary.x, 0);
    EXPECT_EQ(primary.width, 1920);
    EXPECT_EQ(primary.height, 1080);
    // For a monitor at negative coordinates, the width is 0 - (-1280) = 1280 and the height is 824
    // - (-200) = 1024: the size is right minus left, not the right edge itself.
    const Placement left = covering(RECT{-1280, -200, 0, 824});
    EXPECT_EQ(left.x, -1280);
    EXPECT_EQ(left.y, -200);
    EXPECT_EQ(left.width, 1280);
    EXPECT_EQ(left.height, 1024);
}

}  // namespace
