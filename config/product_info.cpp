/*
 * Builds the product's name, parsed version and fixed package texts. A version text that the
 * semantic version parser rejects becomes a failure carrying the parser's reason.
 */
#include "config/product_info.hpp"

#include "config/client_settings.hpp"

namespace pelorant {

lib::Result<ProductInfo> make_product_info() {
    auto version = lib::semver::parse(product_version_text);
    if (!version) return lib::fail("invalid product version: " + version.error());
    return ProductInfo{
        .product_name = std::string(product_name),
        .version = std::move(version).value(),
        .authors = "",
        .description = "Cliente de escritorio de Pelorant: busca el servidor del aula y lo abre a pantalla completa.",
        .package_name = "pelorant-desktop",
    };
}

}  // namespace pelorant
