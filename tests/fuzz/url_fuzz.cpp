/*
 * Parses the fuzz input as a URL, once alone and once against a fixed base, and checks that each
 * successful parse serialises to text that parses back to the same href and origin.
 */
#include "lib/url/url.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

// A URL's serialisation parses back to the same URL.
void check_round_trip(const lib::url::Url& url) {
    const std::string href = url.href();
    const lib::Result<lib::url::Url> again = lib::url::parse(href);
    fuzz::check(again.ok(), "the serialisation of a parsed URL parses");
    fuzz::check(again->href() == href, "parsing the serialisation gives the same URL");
    fuzz::check(again->origin() == url.origin(), "parsing the serialisation keeps the origin");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text(data, size);
    if (const auto url = lib::url::parse(input)) check_round_trip(*url);
    // Static, so it is parsed once per process; its user, password, port, path, query and fragment
    // give relative input something to inherit or replace.
    static const lib::url::Url base = lib::url::parse("http://user:pw@h.example:8080/a/b/c?q#f").value();
    if (const auto url = lib::url::parse(input, &base)) check_round_trip(*url);
    return 0;
}
