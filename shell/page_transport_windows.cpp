/*
 * Reports WebView2 as the page transport on Windows builds.
 */
#include "shell/page_scripts.hpp"

namespace shell {

PageTransport native_page_transport() { return PageTransport::WebView2; }

}  // namespace shell
