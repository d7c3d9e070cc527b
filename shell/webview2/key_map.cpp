/*
 * Maps four set-1 scan codes to the keys the client acts on; every other code, and every extended
 * code, becomes Other.
 */
#include "shell/webview2/key_map.hpp"

namespace shell::webview2 {

KeyPress::Key key_at_scan_code(unsigned scan_code, bool extended) {
    if (extended) return KeyPress::Key::Other;
    switch (scan_code) {
        case 0x10:
            return KeyPress::Key::Q;
        case 0x1F:
            return KeyPress::Key::S;
        case 0x3E:
            return KeyPress::Key::F4;
        case 0x57:
            return KeyPress::Key::F11;
        default:
            return KeyPress::Key::Other;
    }
}

}  // namespace shell::webview2
