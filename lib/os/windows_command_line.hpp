#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lib::windows {

// Splits a parameter text into arguments by the rules of CommandLineToArgvW for the parameters after the
// program name: blanks and tabs separate arguments outside quotes; 2n backslashes before a double quote give
// n backslashes and the quote opens or closes quoting, 2n+1 give n backslashes and a literal quote;
// backslashes before anything else stay as they are; inside quotes, a doubled quote gives a literal quote
// and ends the quoting.
std::vector<std::string> split_command_line(std::string_view parameters);

}  // namespace lib::windows
