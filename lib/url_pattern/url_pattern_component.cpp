/*
 * Builds one Component from a pattern text. The text is parsed into parts, with the encoding
 * callback canonicalising its fixed pieces. Those parts are turned into a regular expression,
 * which is compiled once, and into the normalised pattern string. A Regexp part sets the
 * has_regexp_groups flag. matches_special_scheme runs an already compiled protocol against each
 * special scheme name.
 */
#include "lib/url_pattern/url_pattern_component.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

#include "lib/url/url.hpp"

namespace lib::url_pattern {

lib::Result<Component> compile_component(const char* name, std::string_view input, const EncodingCallback& encode,
                                         const Options& options) {
    lib::Result<std::vector<Part>> parts = parse_pattern_string(input, options, encode);
    // Both failure paths prefix the component name and the raw input, so the caller's message
    // shows which text failed.
    if (!parts) return lib::fail(std::string(name) + " pattern \"" + std::string(input) + "\": " + parts.error());
    Component component;
    component.regular_expression = generate_regular_expression(parts.value(), options);
    lib::Result<Regex> matcher = Regex::compile(component.regular_expression);
    if (!matcher) return lib::fail(std::string(name) + " pattern \"" + std::string(input) + "\": " + matcher.error());
    component.matcher = std::move(matcher).value();
    component.pattern = generate_pattern_string(parts.value(), options);
    component.has_regexp_groups =
        std::any_of(parts->begin(), parts->end(), [](const Part& part) { return part.type == PartType::Regexp; });
    return component;
}

// A literal protocol pattern "https" passes, "foo" does not. The pathname options and the implied
// pathname depend on this answer.
bool matches_special_scheme(const Component& protocol) {
    return std::any_of(std::begin(lib::url::special_schemes), std::end(lib::url::special_schemes),
                       [&](std::string_view scheme) { return protocol.matcher.test(scheme); });
}

}  // namespace lib::url_pattern
