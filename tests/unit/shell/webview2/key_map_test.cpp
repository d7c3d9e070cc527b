#include "shell/webview2/key_map.hpp"

#include <gtest/gtest.h>

namespace {

using Key = shell::KeyPress::Key;

TEST(KeyAtScanCode, NamesTheClientsKeysByTheirPlaceWhateverTheLayout) {
    struct Case {
        unsigned scan;
        bool extended;
        Key key;
    };
    const Case cases[] = {
        {0x10, false, Key::Q},
        {0x1F, false, Key::S},
        {0x3E, false, Key::F4},
        {0x57, false, Key::F11},
        // Other places: A (where AZERTY has its Q), W, F12, F10, none.
        {0x1E, false, Key::Other},
        {0x11, false, Key::Other},
        {0x58, false, Key::Other},
        {0x44, false, Key::Other},
        {0x00, false, Key::Other},
        // An extended code with the same number is another key (0x1F extended is no key; 0x10 extended is
        // "previous track").
        {0x10, true, Key::Other},
        {0x57, true, Key::Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell::webview2::key_at_scan_code(c.scan, c.extended), c.key)
            << "scan code " << c.scan << (c.extended ? " extended" : "");
    }
}

}  // namespace
