#include <idn2.h>

#include <memory>

#include "lib/url_idna.hpp"

namespace lib::url::detail {

namespace {

struct IdnFree {
    void operator()(char* p) const { idn2_free(p); }
};
using IdnString = std::unique_ptr<char, IdnFree>;

bool has_deviation_character(std::string_view label) {
    // U+00DF, U+03C2, U+200C and U+200D are the only code points whose mapping differs between transitional
    // and non-transitional processing.
    for (std::string_view seq : {"\xC3\x9F", "\xCF\x82", "\xE2\x80\x8C", "\xE2\x80\x8D"}) {
        if (label.find(seq) != std::string_view::npos) return true;
    }
    return false;
}

int to_ascii(const std::string& label, int flags, IdnString& out) {
    char* raw = nullptr;
    const int rc = idn2_to_ascii_8z(label.c_str(), &raw, flags);
    out.reset(raw);
    return rc;
}

}  // namespace

std::optional<std::string> label_to_ascii(const std::string& label) {
    IdnString out;
    int rc = to_ascii(label, IDN2_NONTRANSITIONAL, out);
    // libidn2's non-transitional mode adds the IDNA2008 repertoire check on top of UTS #46, which refuses
    // symbols that UTS #46 allows. Its transitional mode applies the UTS #46 table alone, and gives the same
    // result wherever no deviation character occurs.
    if (rc == IDN2_DISALLOWED && !has_deviation_character(label)) rc = to_ascii(label, IDN2_TRANSITIONAL, out);
    if (rc != IDN2_OK || !out) return std::nullopt;
    return std::string(out.get());
}

std::optional<std::string> label_to_unicode(std::string_view label) {
    char* raw = nullptr;
    const int rc = idn2_to_unicode_8z8z(std::string(label).c_str(), &raw, 0);
    IdnString decoded(raw);
    if (rc != IDN2_OK || !decoded) return std::nullopt;
    return std::string(decoded.get());
}

}  // namespace lib::url::detail
