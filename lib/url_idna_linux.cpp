#include <unicode/uidna.h>

#include <algorithm>
#include <cstdint>

#include "lib/url_idna.hpp"

namespace lib::url::detail {

namespace {

// An ICU UTS #46 object is immutable once opened, so one serves every thread.
const UIDNA* processor() {
    static const UIDNA* const idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        const UIDNA* opened = uidna_openUTS46(
            UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
            &status);
        return U_SUCCESS(status) ? opened : nullptr;
    }();
    return idna;
}

// What ICU reports for the checks that are switched off: hyphen placement and DNS lengths (empty labels
// included).
constexpr std::uint32_t ignored_errors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                         UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                         UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

using Convert = int32_t (*)(const UIDNA*, const char*, int32_t, char*, int32_t, UIDNAInfo*, UErrorCode*);

std::optional<std::string> run(Convert convert, std::string_view name, std::uint32_t& errors) {
    const UIDNA* idna = processor();
    if (!idna || name.size() > INT32_MAX / 4) return std::nullopt;
    std::string out(name.size() * 2 + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = convert(idna, name.data(), static_cast<int32_t>(name.size()), out.data(),
                                       static_cast<int32_t>(out.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
            out.assign(static_cast<std::size_t>(length), '\0');
            continue;
        }
        if (U_FAILURE(status)) return std::nullopt;
        errors = info.errors;
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return std::nullopt;
}

// With CheckHyphens off a label decoded from Punycode must still not begin with "xn--". ICU reports such a
// label only as a hyphen in positions 3 and 4, which is otherwise allowed, so the decoded form is checked here.
bool has_decoded_xn_label(std::string_view ascii) {
    std::uint32_t errors = 0;
    const std::optional<std::string> unicode = run(uidna_nameToUnicodeUTF8, ascii, errors);
    if (!unicode) return true;
    for (std::size_t start = 0; start <= unicode->size();) {
        const std::size_t dot = std::min(unicode->find('.', start), unicode->size());
        if (std::string_view(*unicode).substr(start, dot - start).starts_with("xn--")) return true;
        start = dot + 1;
    }
    return false;
}

}  // namespace

std::optional<std::string> uts46_to_ascii(std::string_view domain) {
    std::uint32_t errors = 0;
    std::optional<std::string> ascii = run(uidna_nameToASCII_UTF8, domain, errors);
    if (!ascii || (errors & ~ignored_errors) != 0) return std::nullopt;
    if ((errors & UIDNA_ERROR_HYPHEN_3_4) && has_decoded_xn_label(*ascii)) return std::nullopt;
    return ascii;
}

}  // namespace lib::url::detail
