#pragma once

#include <string>
#include <string_view>

#include "config/version.hpp"
#include "lib/result.hpp"
#include "lib/semver/semver.hpp"

namespace pelorant {

// The version text of project() in CMakeLists.txt, also the answer of `app_version`.
inline constexpr std::string_view product_version_text = PELORANT_VERSION;

struct ProductInfo {
    std::string product_name;
    lib::semver::Version version;
    std::string_view authors;
    std::string_view description;
    std::string_view package_name;
};

// Fails only when the built-in version text does not parse.
lib::Result<ProductInfo> make_product_info();

}  // namespace pelorant
