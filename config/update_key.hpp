#pragma once

#include <string_view>

namespace pelorant {

// The base64 text of the whole minisign public-key file (comment line and key line) whose secret half signs
// the client's update installers.
std::string_view update_public_key();

}  // namespace pelorant
