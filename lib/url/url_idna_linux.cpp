#include <unicode/bytestream.h>
#include <unicode/idna.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>

#include "lib/url/url_idna.hpp"

namespace lib::url::detail {

namespace {

// An ICU UTS #46 object is immutable once opened, so one serves every thread.
const icu::IDNA* processor() {
    static const icu::IDNA* const idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::IDNA* opened = icu::IDNA::createUTS46Instance(
            UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
            status);
        return U_SUCCESS(status) ? opened : nullptr;
    }();
    return idna;
}

// The UTS #46 mapping (with NFC) that ICU's conversion applies first; ICU owns the instance.
const icu::Normalizer2* mapping() {
    static const icu::Normalizer2* const normalizer = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* instance = icu::Normalizer2::getInstance(nullptr, "uts46", UNORM2_COMPOSE, status);
        return U_SUCCESS(status) ? instance : nullptr;
    }();
    return normalizer;
}

// What ICU reports for the checks that are switched off: hyphen placement and DNS lengths (empty labels
// included).
constexpr std::uint32_t ignored_errors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                         UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                         UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

using Convert = void (icu::IDNA::*)(icu::StringPiece, icu::ByteSink&, icu::IDNAInfo&, UErrorCode&) const;

// One ICU conversion into `out`; false when ICU gives up, as it does on a label over 1,000 code points.
bool run(Convert convert, std::string_view name, std::string& out, std::uint32_t& errors) {
    out.clear();
    icu::StringByteSink<std::string> sink(&out);
    icu::IDNAInfo info;
    UErrorCode status = U_ZERO_ERROR;
    (processor()->*convert)(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())), sink, info, status);
    errors = info.getErrors();
    return U_SUCCESS(status);
}

// Calls `visit` on each label of `name` in order until it returns false; true when none did.
template <class Visit>
bool each_label(std::string_view name, Visit visit) {
    for (std::size_t start = 0;;) {
        const std::size_t dot = std::min(name.find('.', start), name.size());
        if (!visit(name.substr(start, dot - start))) return false;
        if (dot == name.size()) return true;
        start = dot + 1;
    }
}

// A mapped ASCII label is already lower case, and with the URL settings ICU finds nothing wrong in it but
// hyphens; Punycode is decoded and checked.
bool needs_icu(std::string_view label) {
    return label.starts_with("xn--") ||
           std::any_of(label.begin(), label.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// With CheckHyphens off a label decoded from Punycode must still not begin with "xn--". ICU reports such a
// label only as a hyphen in positions 3 and 4, which is otherwise allowed, so the decoded form is checked here.
bool decodes_to_xn_label(std::string_view ascii_label) {
    std::string unicode;
    std::uint32_t errors = 0;
    return !run(&icu::IDNA::labelToUnicodeUTF8, ascii_label, unicode, errors) || unicode.starts_with("xn--");
}

// ICU converts a whole name in time that grows with the square of its labels, so the labels go through it one
// at a time. The Bidi rule is a rule of the whole name, which ICU reports only for the name as one error bit, so
// each label is converted beside a companion label that makes that bit answer one question about the label
// alone. "1" fails the rule but is no right-to-left label: beside it the bit is set exactly when the label holds
// a right-to-left character. A Hebrew letter passes the rule and makes the name a bidi one: beside it the bit is
// set exactly when the label fails the rule.
constexpr std::string_view beside_failing = ".1";
constexpr std::string_view beside_right_to_left = ".\u05D0";

std::optional<std::uint32_t> errors_beside(std::string_view label, std::string_view companion, std::string& scratch,
                                           std::string& out) {
    scratch.assign(label);
    scratch += companion;
    std::uint32_t errors = 0;
    if (!run(&icu::IDNA::nameToASCII_UTF8, scratch, out, errors)) return std::nullopt;
    return errors;
}

}  // namespace

std::optional<std::string> uts46_to_ascii(std::string_view domain) {
    if (!processor() || !mapping() || domain.size() > INT32_MAX / 4) return std::nullopt;
    // The labels are those of the mapped name: the mapping turns U+3002 and the other full stops into ".".
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString mapped_text = mapping()->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(domain.data(), static_cast<int32_t>(domain.size()))), status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string mapped;
    mapped_text.toUTF8String(mapped);

    std::string result;
    result.reserve(mapped.size());
    bool bidi_domain = false;
    std::string scratch, converted;
    const bool converted_all = each_label(mapped, [&](std::string_view label) {
        if (label.data() != mapped.data()) result.push_back('.');
        if (!needs_icu(label)) {
            result += label;
            return true;
        }
        const std::optional<std::uint32_t> errors = errors_beside(label, beside_failing, scratch, converted);
        if (!errors || (*errors & ~ignored_errors & ~UIDNA_ERROR_BIDI) != 0) return false;
        if (!converted.ends_with(beside_failing)) return false;
        converted.resize(converted.size() - beside_failing.size());
        if ((*errors & UIDNA_ERROR_HYPHEN_3_4) && decodes_to_xn_label(converted)) return false;
        bidi_domain = bidi_domain || (*errors & UIDNA_ERROR_BIDI);
        result += converted;
        return true;
    });
    if (!converted_all) return std::nullopt;
    // In a name with a right-to-left label every label must pass the Bidi rule, except the labels of ASCII only.
    if (bidi_domain && !each_label(mapped, [&](std::string_view label) {
            if (!needs_icu(label)) return true;
            const std::optional<std::uint32_t> errors = errors_beside(label, beside_right_to_left, scratch, converted);
            return errors && (*errors & UIDNA_ERROR_BIDI) == 0;
        })) {
        return std::nullopt;
    }
    return result;
}

}  // namespace lib::url::detail
