#include "shell/webview2/init_script.hpp"

namespace shell::webview2 {

std::string main_frame_script(std::string_view script) {
    // The line breaks keep a last line comment of the script from hiding the closing brace.
    std::string wrapped = "if (window === window.top) {\n";
    wrapped += script;
    wrapped += "\n}\n";
    return wrapped;
}

}  // namespace shell::webview2
