#pragma once

#include <string>
#include <string_view>

#include "lib/result.hpp"
#include "lib/semver.hpp"

namespace pelorant {

inline constexpr std::string_view product_version_text = "0.1.3";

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
