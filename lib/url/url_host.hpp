#pragma once

#include <optional>
#include <string>
#include <string_view>

// Pieces of the URL parser shared by its source files; not part of the public interface.
namespace lib::url::detail {

// The percent-encode sets of the URL Standard; the bits name them in a lookup table.
enum class EncodeSet : unsigned char {
    C0Control = 1,
    Fragment = 2,
    Query = 4,
    SpecialQuery = 8,
    Path = 16,
    Userinfo = 32,
};

bool in_encode_set(unsigned char c, EncodeSet set);

// Appends `c`, percent-encoded when it is in `set`.
void append_encoded(std::string& out, unsigned char c, EncodeSet set);
void append_encoded(std::string& out, std::string_view text, EncodeSet set);

// The host parser: the serialised host ("" for an empty input of an opaque host), or nothing on failure.
std::optional<std::string> parse_host(std::string_view input, bool is_opaque);

}  // namespace lib::url::detail
