/*
 * Splits parameter text into arguments one at a time: blanks are skipped, then characters are
 * gathered until a blank outside quotes. Runs of backslashes and runs of quotes are each handled
 * as a whole.
 */
#include "lib/os/windows_command_line.hpp"

namespace lib::windows {

std::vector<std::string> split_command_line(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::vector<std::string> arguments;
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && blank(text[i])) ++i;
        // Trailing blanks make no empty argument; an empty or all-blank text gives no arguments at
        // all.
        if (i == text.size()) break;
        std::string argument;
        // Quote state as CommandLineToArgvW counts it: 1 inside quotes; a run of quotes counts up and every
        // third quote of a run is a literal one.
        int quotes = 0;
        while (i < text.size() && !(quotes == 0 && blank(text[i]))) {
            const char c = text[i];
            if (c == '\\') {
                std::size_t end = i;
                while (end < text.size() && text[end] == '\\') ++end;
                const std::size_t count = end - i;
                if (end < text.size() && text[end] == '"') {
                    // Before a quote, each pair of backslashes gives one backslash and an odd last
                    // one escapes the quote: three backslashes and a quote give one backslash and
                    // a literal quote.
                    argument.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        argument += '"';
                        i = end + 1;
                    } else {
                        i = end;
                    }
                } else {
                    argument.append(count, '\\');
                    i = end;
                }
                continue;
            }
            if (c != '"') {
                argument += c;
                ++i;
                continue;
            }
            ++quotes;
            ++i;
            while (i < text.size() && text[i] == '"') {
                // Outside quotes, three quotes count 1, 2, 3: the third adds a literal quote and
                // resets to 0, so quoting ends off.
                if (++quotes == 3) {
                    argument += '"';
                    quotes = 0;
                }
                ++i;
            }
            // A single quote inside quoting brings the count to 2, which closes the quoting.
            if (quotes == 2) quotes = 0;
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

}  // namespace lib::windows
