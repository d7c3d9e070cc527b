#pragma once

namespace pelorant {

// Decides which page may invoke which command: the permission catalogue and the resolved grants go here.
// Until they are built it holds nothing and admits nothing.
struct CommandAuthority {};

}  // namespace pelorant
