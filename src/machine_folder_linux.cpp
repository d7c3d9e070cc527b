/*
 * On Linux this accepts any folder and reports success without touching it.
 */
#include "src/machine_folder.hpp"

namespace pelorant {

lib::Status secure_machine_folder(const std::filesystem::path&) { return {}; }

}  // namespace pelorant
