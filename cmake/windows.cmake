# The Windows build (cmake/mingw-w64-x86_64.cmake): its third-party libraries and what it leaves out.

# windows.h would otherwise define the macros min and max, which break std::min and std::max.
add_compile_definitions(NOMINMAX)

# nlohmann/json is header-only: the build machine's copy serves, seen through a folder of its own so that the
# rest of the build machine's headers stay out of the Windows compiler's way.
find_path(pelorant_nlohmann_include nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT pelorant_nlohmann_include)
  message(FATAL_ERROR "nlohmann/json.hpp not found (Debian package nlohmann-json3-dev)")
endif()
set(pelorant_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${pelorant_host_headers})
file(CREATE_LINK ${pelorant_nlohmann_include}/nlohmann ${pelorant_host_headers}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${pelorant_host_headers})

# zlib (Debian: libz-mingw-w64-dev), linked statically so that the programs need no zlib1.dll: the zip reader,
# the stored files.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

# Debian has no MinGW-w64 builds of libcurl, libsodium, libzip, brotli or ICU. Every source that needs one
# of the first four, itself or through another source of this list, stays out of the Windows build; the URL
# parser's IDNA step, ICU's on Linux, is the system's on Windows (lib/url_idna_windows.cpp).
set(pelorant_windows_left_out
  lib/brotli.cpp                 # brotli; Linux only: the Windows build stores its files with zlib
  lib/crypto.cpp                 # libsodium
  lib/http.cpp                   # libcurl
  lib/minisign.cpp               # lib/crypto
  config/access_check.cpp        # lib/crypto
  src/dispatcher.cpp             # src/kiosk
  src/invoke_key.cpp             # lib/crypto
  src/kiosk.cpp                  # lib/crypto
  src/main_window.cpp            # src/watch, src/protect
  src/protect.cpp                # src/kiosk
  src/register_client.cpp        # config/access_check, src/dispatcher, src/main_window
  src/search.cpp                 # lib/http
  src/server_commands.cpp        # src/search
  src/update_commands.cpp        # lib/minisign, src/installer
  src/update_lookup.cpp          # lib/http
  src/watch.cpp                  # src/search
)

# The test files and test helpers that need one of the sources above, or a piece that only Linux has.
set(pelorant_windows_left_out_tests
  tests/unit/lib/brotli_test.cpp                # lib/brotli, Linux only (the Windows stored files are zlib)
  tests/unit/lib/crypto_test.cpp                # lib/crypto
  tests/unit/lib/file_test.cpp                  # setrlimit; tests/unit/lib/file_windows_test.cpp tests Windows
  tests/unit/lib/http_test.cpp                  # lib/http
  tests/unit/lib/minisign_test.cpp              # lib/minisign
  tests/unit/config/access_check_test.cpp       # config/access_check
  tests/unit/config/update_key_test.cpp         # lib/crypto (base64)
  tests/unit/src/addresses_test.cpp             # setenv and unsetenv
  tests/unit/src/dispatcher_test.cpp            # src/dispatcher
  tests/unit/src/kiosk_test.cpp                 # src/kiosk
  tests/unit/src/main_window_test.cpp           # src/main_window
  tests/unit/src/protect_test.cpp               # src/protect
  tests/unit/src/register_client_test.cpp       # src/register_client
  tests/unit/src/search_test.cpp                # src/search
  tests/unit/src/server_commands_test.cpp       # src/server_commands
  tests/unit/src/setup_thread_test.cpp          # POSIX thread attributes; setup_thread_windows_test.cpp tests Windows
  tests/unit/src/update_commands_test.cpp       # src/update_commands
  tests/unit/src/update_lookup_test.cpp         # src/update_lookup
  tests/unit/src/watch_test.cpp                 # src/watch
  tests/support/loopback_server.cpp             # cpp-httplib, whose Debian build is Linux's
  tests/support/minisign_tool.cpp               # the minisign program
  tests/support/program_data.cpp                # src/kiosk
  tests/support/scoped_env.cpp                  # setenv and unsetenv
  tests/support/update_server.cpp               # tests/support/loopback_server
)

# Single test cases of the files above that assert what only holds on Linux or with Linux's libraries.
set(pelorant_windows_left_out_cases
  # Expects no default window icon, as a Linux program file carries none; Windows loads the program's own.
  BuildClientSetup.TakesOverTheStoredFilesAndThePageScripts
  # The Windows build's IDNA step is the system's (IdnToAscii): under Wine it maps "ß" the transitional way,
  # the one case of the 601 that fails there ("https://faß.ExAmPlE/").
  UrlWebPlatformData.EveryCaseParsesAsExpected
  # The host-name table asserts UTS #46 with the URL parser's settings, as ICU gives it on Linux; the system's
  # functions follow IDNA2008, which refuses some of its host names.
  UrlHost.DomainToAsciiFollowsUts46WithTheUrlSettings
)
