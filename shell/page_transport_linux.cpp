/*
 * Reports WebKit as the page transport on Linux builds.
 */
#include "shell/page_scripts.hpp"

namespace shell {

PageTransport native_page_transport() { return PageTransport::WebKit; }

}  // namespace shell
