#include <iostream>
#include <string>
#include <vector>

#include "lib/utf8.hpp"
#include "src/kiosk.hpp"
#include "src/setup_thread.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(lib::text::to_valid_utf8(argv[i]));
    if (auto code = pelorant::handle_kiosk_options(args)) return *code;
    args.clear();

    auto setup = pelorant::run_setup_thread(nullptr);
    if (!setup) {
        std::cerr << setup.error() << '\n';
        return 101;
    }
    return 0;
}
