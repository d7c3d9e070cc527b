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

# NuGet packages (tools/nuget/windows-packages.csproj), which scripts/setup restores and checks into NuGet's
# packages folder.
if(DEFINED ENV{NUGET_PACKAGES})
  set(pelorant_nuget_default $ENV{NUGET_PACKAGES})
else()
  set(pelorant_nuget_default $ENV{HOME}/.nuget/packages)
endif()
set(PELORANT_NUGET_PACKAGES ${pelorant_nuget_default} CACHE PATH
  "NuGet's packages folder, where scripts/setup restores the Windows build's packages")
file(READ ${PROJECT_SOURCE_DIR}/tools/nuget/windows-packages.csproj pelorant_nuget_project)
# The folder of a package at the version the project pins.
function(pelorant_nuget_package out name)
  if(NOT pelorant_nuget_project MATCHES "<PackageDownload Include=\"${name}\" Version=\"\\[([0-9A-Za-z.+-]+)\\]\"")
    message(FATAL_ERROR "tools/nuget/windows-packages.csproj pins no version of the NuGet package ${name}")
  endif()
  string(TOLOWER "${PELORANT_NUGET_PACKAGES}/${name}/${CMAKE_MATCH_1}" folder)
  if(NOT EXISTS ${folder})
    message(FATAL_ERROR "The NuGet package ${name} ${CMAKE_MATCH_1} is not in ${PELORANT_NUGET_PACKAGES}: "
      "run scripts/setup, which restores it (it needs the dotnet SDK)")
  endif()
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

# libsodium: the Windows DLL of the NuGet package, which MinGW's linker links against directly, with Debian's
# headers (libsodium-dev, 1.0.18; the functions lib/crypto uses are the same in the DLL's 1.0.22), seen through a
# folder of their own.
pelorant_nuget_package(pelorant_sodium_package libsodium)
find_path(pelorant_sodium_include sodium.h PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT pelorant_sodium_include)
  message(FATAL_ERROR "sodium.h not found (Debian package libsodium-dev)")
endif()
set(pelorant_sodium_headers ${CMAKE_BINARY_DIR}/sodium-headers)
file(MAKE_DIRECTORY ${pelorant_sodium_headers})
file(CREATE_LINK ${pelorant_sodium_include}/sodium.h ${pelorant_sodium_headers}/sodium.h SYMBOLIC)
file(CREATE_LINK ${pelorant_sodium_include}/sodium ${pelorant_sodium_headers}/sodium SYMBOLIC)
add_library(PkgConfig::SODIUM SHARED IMPORTED)
set_target_properties(PkgConfig::SODIUM PROPERTIES
  IMPORTED_LOCATION ${pelorant_sodium_package}/runtimes/win-x64/native/libsodium.dll
  IMPORTED_IMPLIB ${pelorant_sodium_package}/runtimes/win-x64/native/libsodium.dll
  INTERFACE_INCLUDE_DIRECTORIES ${pelorant_sodium_headers})

# The WebView2 SDK: its headers, used where NuGet restored them, and the loader DLL that ships beside pelorant.exe.
# The headers name EventToken.h, which MinGW-w64 has as eventtoken.h; a link in a folder of the build's own
# gives it the name they use on this case-sensitive file system.
pelorant_nuget_package(pelorant_webview2_package Microsoft.Web.WebView2)
set(pelorant_webview2_headers ${CMAKE_BINARY_DIR}/webview2-headers)
file(MAKE_DIRECTORY ${pelorant_webview2_headers})
find_file(pelorant_mingw_eventtoken eventtoken.h REQUIRED)
file(CREATE_LINK ${pelorant_mingw_eventtoken} ${pelorant_webview2_headers}/EventToken.h SYMBOLIC)
add_library(pelorant_webview2_sdk INTERFACE)
target_include_directories(pelorant_webview2_sdk SYSTEM INTERFACE ${pelorant_webview2_headers}
  ${pelorant_webview2_package}/build/native/include)
set(PELORANT_WEBVIEW2_LOADER ${pelorant_webview2_package}/runtimes/win-x64/native/WebView2Loader.dll)

# A Windows program finds the DLLs it links beside it; each one's are copied there after it is linked.
function(pelorant_copy_runtime_dlls target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_RUNTIME_DLLS:${target}> $<TARGET_FILE_DIR:${target}>
    COMMAND_EXPAND_LISTS)
endfunction()

# zlib (Debian package libz-mingw-w64-dev), linked statically so that the programs need no zlib1.dll beside them:
# gzip answers, the zip reader, the stored files.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

# The one source of the client that the Windows build leaves out: the Windows build stores the local screen's files
# with zlib (shell/stored_file_codec_windows.cpp), so brotli, which Debian has no MinGW-w64 build of, is Linux's only.
set(pelorant_windows_left_out
  lib/compress/brotli.cpp                 # brotli
)

# The test files that test what only Linux has; each one's Windows side has tests of its own.
set(pelorant_windows_left_out_tests
  tests/unit/lib/compress/brotli_test.cpp                # lib/brotli: the Windows stored files are zlib
  tests/unit/lib/os/file_test.cpp                  # setrlimit; tests/unit/lib/os/file_windows_test.cpp tests Windows
  tests/unit/src/setup_thread_test.cpp          # POSIX thread attributes; setup_thread_windows_test.cpp tests Windows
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
