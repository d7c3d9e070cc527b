/*
 * Turns a parts list back into text in two forms: an anchored regular expression for matching, and
 * a pattern string. Both walk the parts in order, escaping fixed text for their target syntax and
 * rebuilding each group from its prefix, value, name, suffix and modifier. Wildcard parts keep no
 * regexp in value, so both generators rebuild it from the options or from
 * full_wildcard_regexp_value. The pattern string adds braces, backslashes and explicit regexps
 * where the bare form would read back differently.
 */
#include "lib/url_pattern/url_pattern_parts.hpp"

#include <optional>

#include "lib/text/utf8.hpp"
#include "lib/url_pattern/url_pattern_tokenizer.hpp"

namespace lib::url_pattern {

namespace {

// Puts a backslash before each byte of input found in specials; all other bytes, those of
// multi-byte UTF-8 characters included, pass through unchanged.
std::string escape(std::string_view input, std::string_view specials) {
    std::string result;
    for (const char c : input) {
        if (specials.find(c) != std::string_view::npos) result += '\\';
        result += c;
    }
    return result;
}

std::string escape_regexp_string(std::string_view input) { return escape(input, ".+*?^${}()[]|/\\"); }

std::string escape_pattern_string(std::string_view input) { return escape(input, "+*?:{}()\\"); }

const char* modifier_string(Modifier modifier) {
    switch (modifier) {
        case Modifier::ZeroOrMore:
            return "*";
        case Modifier::Optional:
            return "?";
        case Modifier::OneOrMore:
            return "+";
        case Modifier::None:
            break;
    }
    return "";
}

// False when decode_first yields no code point; otherwise the answer of is_valid_name_code_point
// for the first code point.
bool starts_with_name_code_point(std::string_view text) {
    const std::optional<lib::text::CodePoint> first = lib::text::decode_first(text);
    return first && is_valid_name_code_point(first->value, false);
}

}  // namespace

std::string generate_segment_wildcard_regexp(const Options& options) {
    // With delimiter "/" this gives "[^\/]+?", one or more non-delimiter characters, matched
    // lazily.
    return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

std::string generate_regular_expression(const std::vector<Part>& parts, const Options& options) {
    std::string result = "^";
    for (const Part& part : parts) {
        const std::string modifier = modifier_string(part.modifier);
        // Fixed text with a modifier is wrapped so the modifier covers all of it: "abc" with
        // Optional gives "(?:abc)?".
        if (part.type == PartType::FixedText) {
            if (part.modifier == Modifier::None) {
                result += escape_regexp_string(part.value);
            } else {
                result += "(?:" + escape_regexp_string(part.value) + ")" + modifier;
            }
            continue;
        }
        std::string regexp_value = part.value;
        if (part.type == PartType::SegmentWildcard) {
            regexp_value = generate_segment_wildcard_regexp(options);
        } else if (part.type == PartType::FullWildcard) {
            regexp_value = full_wildcard_regexp_value;
        }
        // Optional keeps one capture around the value; ZeroOrMore and OneOrMore put the repetition
        // inside the capture, so it holds every repetition.
        const bool single = part.modifier == Modifier::None || part.modifier == Modifier::Optional;
        if (part.prefix.empty() && part.suffix.empty()) {
            result += single ? "(" + regexp_value + ")" + modifier : "((?:" + regexp_value + ")" + modifier + ")";
            continue;
        }
        const std::string prefix = escape_regexp_string(part.prefix);
        const std::string suffix = escape_regexp_string(part.suffix);
        if (single) {
            result += "(?:" + prefix + "(" + regexp_value + ")" + suffix + ")" + modifier;
            continue;
        }
        // Example, prefix "/", delimiter "/", segment wildcard, OneOrMore:
        // "(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))", so repetitions after the first are each
        // preceded by suffix and prefix.
        result += "(?:" + prefix + "((?:" + regexp_value + ")(?:" + suffix + prefix + "(?:" + regexp_value + "))*)" +
                  suffix + ")";
        // The inner form needs at least one value, so ZeroOrMore makes the whole group optional.
        if (part.modifier == Modifier::ZeroOrMore) result += "?";
    }
    result += "$";
    return result;
}

std::string generate_pattern_string(const std::vector<Part>& parts, const Options& options) {
    std::string result;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const Part& part = parts[index];
        const Part* previous = index > 0 ? &parts[index - 1] : nullptr;
        const Part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
        if (part.type == PartType::FixedText) {
            if (part.modifier == Modifier::None) {
                result += escape_pattern_string(part.value);
            } else {
                result += "{" + escape_pattern_string(part.value) + "}" + modifier_string(part.modifier);
            }
            continue;
        }
        // Numeric names are the ones given to unnamed groups, and these are not written out.
        const bool custom_name = !(part.name[0] >= '0' && part.name[0] <= '9');
        bool needs_grouping = !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
        // A named segment wildcard written bare would run into what follows: "abc" would extend
        // the name, and an unnamed group's "(...)" or "*" would read as this group's regexp or
        // modifier, so braces separate them.
        if (!needs_grouping && custom_name && part.type == PartType::SegmentWildcard &&
            part.modifier == Modifier::None && next != nullptr && next->prefix.empty() && next->suffix.empty()) {
            if (next->type == PartType::FixedText) {
                needs_grouping = starts_with_name_code_point(next->value);
            } else {
                needs_grouping = next->name[0] >= '0' && next->name[0] <= '9';
            }
        }
        // With prefix "/", fixed text "/foo/" then ":id" would read back with "/" as id's prefix,
        // so "{:id}" keeps the parts as they are.
        if (!needs_grouping && part.prefix.empty() && previous != nullptr && previous->type == PartType::FixedText &&
            !previous->value.empty() && !options.prefix.empty() && previous->value.ends_with(options.prefix)) {
            needs_grouping = true;
        }
        if (needs_grouping) result += "{";
        result += escape_pattern_string(part.prefix);
        if (custom_name) result += ":" + part.name;
        if (part.type == PartType::Regexp) {
            result += "(" + part.value + ")";
        } else if (part.type == PartType::SegmentWildcard && !custom_name) {
            result += "(" + generate_segment_wildcard_regexp(options) + ")";
        } else if (part.type == PartType::FullWildcard) {
            // A bare "*" right after an ungrouped, unmodified group without a prefix would read as
            // that group's modifier, so "(.*)" is written instead.
            if (!custom_name && (previous == nullptr || previous->type == PartType::FixedText ||
                                 previous->modifier != Modifier::None || needs_grouping || !part.prefix.empty())) {
                result += "*";
            } else {
                result += "(" + std::string(full_wildcard_regexp_value) + ")";
            }
        }
        // The backslash keeps the suffix's first character from being read as part of the name.
        if (part.type == PartType::SegmentWildcard && custom_name && starts_with_name_code_point(part.suffix)) {
            result += "\\";
        }
        result += escape_pattern_string(part.suffix);
        if (needs_grouping) result += "}";
        result += modifier_string(part.modifier);
    }
    return result;
}

}  // namespace lib::url_pattern
