// Prints the page-script API as the shell injects it, so that the page tests run the real text:
//   print_page_script_api KEY webkit|webview2
//   print_page_script_api --updater
#include <iostream>
#include <string_view>

#include "shell/page_scripts.hpp"

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--updater") {
        std::cout << shell::updater_page_script();
        return 0;
    }
    const std::string_view transport = argc == 3 ? argv[2] : "";
    if (transport != "webkit" && transport != "webview2") {
        std::cerr << "usage: print_page_script_api KEY webkit|webview2 | --updater\n";
        return 2;
    }
    std::cout << shell::page_script_api(
        argv[1], transport == "webkit" ? shell::PageTransport::WebKit : shell::PageTransport::WebView2);
    return 0;
}
