// Host parsing time against the host's size: hosts of N copies of one label, parsed as "http://" HOST "/", the
// median of five parses each. Time per label stays flat when parsing is linear in the host's size.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/url/url.hpp"

namespace {

double median_seconds(const std::string& input, bool& parsed) {
    std::vector<double> times;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        parsed = lib::url::parse(input).ok();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> counts = {1000, 10000, 50000, 100000, 200000, 349000};
    if (argc > 1) counts.assign({});
    for (int i = 1; i < argc; ++i) counts.push_back(std::strtol(argv[i], nullptr, 10));
    // A left-to-right label; a right-to-left one, which makes the name a bidi domain; an ASCII one for comparison.
    const struct {
        const char* label;
        const char* what;
    } shapes[] = {{"\u00E9.", "e-acute"}, {"\u00E9.\u0628.", "e-acute+beh"}, {"a.", "ascii"}};
    std::printf("%-12s %10s %10s %10s %12s %s\n", "label", "copies", "bytes", "seconds", "us/copy", "parsed");
    for (const auto& shape : shapes) {
        for (long count : counts) {
            std::string input = "http://";
            for (long i = 0; i < count; ++i) input += shape.label;
            input += "/";
            bool parsed = false;
            const double seconds = median_seconds(input, parsed);
            std::printf("%-12s %10ld %10zu %10.4f %12.3f %s\n", shape.what, count, input.size(), seconds,
                        seconds * 1e6 / static_cast<double>(count), parsed ? "yes" : "no");
        }
    }
}
