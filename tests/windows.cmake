# The unit tests of the Windows build: the same test files as on Linux, without those of Linux's own pieces
# and of the sources the Windows build leaves out (cmake/windows.cmake), plus the tests of the Windows pieces.
# They run under Wine, in a Wine prefix of their own inside the build folder.
list(FILTER unit_test_sources EXCLUDE REGEX "${linux_only_tests}")
list(FILTER support_sources EXCLUDE REGEX "_linux\\.cpp$")
foreach(left_out ${pelorant_windows_left_out_tests})
  list(REMOVE_ITEM unit_test_sources ${PROJECT_SOURCE_DIR}/${left_out})
  list(REMOVE_ITEM support_sources ${PROJECT_SOURCE_DIR}/${left_out})
endforeach()

# Debian ships GoogleTest as source; it is built here with the Windows compiler.
set(googletest_source /usr/src/googletest)
if(NOT EXISTS ${googletest_source}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's source is missing (Debian package googletest); scripts/setup installs it")
endif()
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(FATAL_ERROR "wine64 is missing (Debian package wine64); scripts/setup installs it")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${googletest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# The window backend's pure pieces are tested where the backend is built.
if(NOT TARGET pelorant_shell_webview2)
  list(FILTER unit_test_sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/unit/(.*/)?webview2/")
endif()

add_executable(unit_tests ${unit_test_sources} ${support_sources})
target_include_directories(unit_tests PRIVATE ${PROJECT_SOURCE_DIR})
# The program's own resources, so that the icon loader finds its icon in the test program as in the client.
target_link_libraries(unit_tests PRIVATE pelorant_resources pelorant_client pelorant_config pelorant_shell
  pelorant_lib pelorant_test_key gmock gtest_main PkgConfig::SODIUM ZLIB::ZLIB user32 gdi32 shell32 ws2_32)
if(TARGET pelorant_shell_webview2)
  target_link_libraries(unit_tests PRIVATE pelorant_shell_webview2 pelorant_webview2_sdk)
endif()
pelorant_copy_runtime_dlls(unit_tests)
target_compile_definitions(unit_tests PRIVATE
  PELORANT_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PELORANT_SIGNATURES_DIR="${CMAKE_CURRENT_BINARY_DIR}/signatures")

# The signatures that the minisign tests check, made by the minisign program on the build machine
# (tests/support/minisign_tool_windows.cpp).
find_program(PELORANT_MINISIGN minisign)
find_program(PELORANT_PYTHON3 python3 REQUIRED)
if(NOT PELORANT_MINISIGN)
  message(FATAL_ERROR "minisign is missing (Debian package minisign); scripts/setup installs it")
endif()
set(signatures_stamp ${CMAKE_CURRENT_BINARY_DIR}/signatures/made)
add_custom_command(OUTPUT ${signatures_stamp}
  COMMAND ${PELORANT_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/support/make_signatures.py
    ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/update_test_key.pub ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/update_test_key.sec
    ${CMAKE_CURRENT_BINARY_DIR}/signatures
  COMMAND ${CMAKE_COMMAND} -E touch ${signatures_stamp}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/make_signatures.py
    ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/update_test_key.pub ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/update_test_key.sec
  COMMENT "Signing the minisign tests' data with minisign"
  VERBATIM)
add_custom_target(test_signatures DEPENDS ${signatures_stamp})
add_dependencies(unit_tests test_signatures)

# The second start of the single-instance tests runs as a process of its own, beside unit_tests.exe.
add_executable(second_start support/win32/second_start_main.cpp)
target_link_libraries(second_start PRIVATE pelorant_shell)
add_dependencies(unit_tests second_start)
# The installer hand-off's tests start it in place of Windows Installer and of an installer.
add_executable(record_command_line support/win32/record_command_line_main.cpp)
target_link_libraries(record_command_line PRIVATE pelorant_lib)
add_dependencies(unit_tests record_command_line)
# The installer packages' tests start the packages with the hand-off's command line through it.
add_executable(hand_off support/win32/hand_off_main.cpp)
target_include_directories(hand_off PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(hand_off PRIVATE pelorant_client msi)
add_dependencies(unit_tests hand_off)
# The e2e tests start the client through it as a standard account.
add_executable(standard_account support/win32/standard_account_main.cpp)
target_link_options(standard_account PRIVATE -municode)
target_link_libraries(standard_account PRIVATE advapi32)
# And read and set the owner and rules of the machine folder through it.
add_executable(sddl support/win32/sddl_main.cpp)
target_link_options(sddl PRIVATE -municode)
target_link_libraries(sddl PRIVATE advapi32)

find_program(PELORANT_WINESERVER wineserver PATHS /usr/lib/wine)
# No offer to install Wine's .NET and browser engine, which the tests do not use. One setting for both DLLs: a
# semicolon would split it in two in the tests' ENVIRONMENT.
set(wine_dll_overrides WINEDLLOVERRIDES=mscoree,mshtml=)
set(wine_environment
  WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEARCH=win64 WINEDEBUG=-all ${wine_dll_overrides}
  # No display.
  DISPLAY=)
# The first run of a prefix sets it up, which takes a while; it happens once, before the tests. Afterwards the
# Wine server is waited for, so that nothing of the run is left running.
add_test(NAME windows.prefix COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot --init)
list(JOIN pelorant_windows_left_out_cases ":" left_out_cases)
add_test(NAME windows.unit_tests COMMAND unit_tests --gtest_filter=-${left_out_cases})
add_test(NAME windows.server_stop COMMAND ${PELORANT_WINESERVER} --wait)
set_tests_properties(windows.prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 600)
set_tests_properties(windows.unit_tests PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 600)
set_tests_properties(windows.server_stop PROPERTIES FIXTURES_CLEANUP wine_prefix)
set_tests_properties(windows.prefix windows.unit_tests windows.server_stop PROPERTIES
  LABELS windows ENVIRONMENT "${wine_environment}")

# The resource checks read the built program file on the build machine (icoutils).
add_test(NAME windows.resources COMMAND ${PELORANT_PYTHON3} ${PROJECT_SOURCE_DIR}/tools/check_windows_resources.py
  $<TARGET_FILE:unit_tests>)
set_tests_properties(windows.resources PROPERTIES LABELS windows)

# The fake WebView2 runtime (support/webview2_fake/README.md): a DLL named like the loader, built into a folder of
# its own so that it never sits beside the real client; the end-to-end tests copy it next to the client they start.
file(GLOB fake_webview2_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/webview2_fake/*.cpp)
add_library(fake_webview2 SHARED ${fake_webview2_sources} support/webview2_fake/webview2_loader.def)
set_target_properties(fake_webview2 PROPERTIES OUTPUT_NAME WebView2Loader PREFIX ""
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fake-webview2 ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fake-webview2)
target_include_directories(fake_webview2 PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(fake_webview2 PRIVATE pelorant_webview2_sdk pelorant_lib nlohmann_json::nlohmann_json
  ole32 uuid user32 gdi32 ws2_32 crypt32)
# Like the programs, it carries its C++ runtime, so that it needs no compiler DLLs beside it.
target_link_options(fake_webview2 PRIVATE -static)
# A host of the fake for the fake's own test; it sits beside the DLL, which it loads from its folder.
add_executable(fake_webview2_host support/win32/fake_webview2_host_main.cpp)
set_target_properties(fake_webview2_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fake-webview2)
target_link_libraries(fake_webview2_host PRIVATE pelorant_webview2_sdk ole32 uuid user32 shlwapi)
add_dependencies(fake_webview2_host fake_webview2)
# The fake's own test drives the host under Wine on an X display of its own, in a Wine prefix of its own.
find_program(PELORANT_NODE node)
find_program(PELORANT_XVFB Xvfb)
if(PELORANT_NODE AND PELORANT_XVFB)
  add_test(NAME windows.fake_runtime COMMAND ${PELORANT_NODE} --test fake_runtime.test.mjs
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows)
  set_tests_properties(windows.fake_runtime PROPERTIES LABELS windows TIMEOUT 600
    ENVIRONMENT "PELORANT_WINDOWS_BUILD_DIR=${CMAKE_BINARY_DIR}")
endif()

# End-to-end tests: the real pelorant-testkey.exe (it takes installers signed with the test key) under Wine on an
# X display of the test's own, with the fake WebView2 runtime (tests/support/webview2_fake) beside it in place of
# the real loader. The folder holds the program as an installation would; the real loader never goes there.
if(NOT TARGET pelorant-testkey)
  message(STATUS "The Windows end-to-end tests are left out: the client is not built (PELORANT_BUILD_CLIENT is OFF)")
elseif(PELORANT_NODE AND PELORANT_XVFB)
  set(e2e_app ${CMAKE_BINARY_DIR}/e2e-app)
  add_custom_target(e2e_app ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${e2e_app}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:pelorant-testkey> ${e2e_app}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_RUNTIME_DLLS:pelorant-testkey> ${e2e_app}
    # Last, over whatever loader the program's own DLLs brought.
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:fake_webview2> ${e2e_app}/WebView2Loader.dll
    COMMAND_EXPAND_LISTS VERBATIM)
  add_dependencies(e2e_app pelorant-testkey fake_webview2)

  # The tests copy this prefix, so that each has fresh folders and a Wine server of its own; the Wine server is
  # waited for, so that the registry is on disk before the first copy.
  set(e2e_prefix ${CMAKE_BINARY_DIR}/wine-e2e)
  set(e2e_wine_environment WINEPREFIX=${e2e_prefix} WINEARCH=win64 WINEDEBUG=-all ${wine_dll_overrides})
  add_test(NAME windows.e2e.prefix COMMAND sh -c "\"$0\" wineboot --init && \"$1\" -w"
    ${CMAKE_CROSSCOMPILING_EMULATOR} ${PELORANT_WINESERVER})
  set_tests_properties(windows.e2e.prefix PROPERTIES FIXTURES_SETUP wine_e2e_prefix TIMEOUT 600 LABELS "windows;e2e"
    ENVIRONMENT "${e2e_wine_environment};DISPLAY=")

  file(GLOB windows_e2e_test_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows/*.test.mjs)
  # The fake's own test (windows.fake_runtime) runs its host, not the client.
  list(REMOVE_ITEM windows_e2e_test_files ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows/fake_runtime.test.mjs)
  foreach(file ${windows_e2e_test_files})
    get_filename_component(name ${file} NAME_WE)
    add_test(NAME windows.e2e.${name} COMMAND ${PELORANT_NODE} --test ${file}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows)
    # One at a time: each starts Xvfb, a Wine server and the client, which is all the machine should carry.
    set_tests_properties(windows.e2e.${name} PROPERTIES LABELS "windows;e2e" RUN_SERIAL TRUE TIMEOUT 900
      FIXTURES_REQUIRED wine_e2e_prefix
      ENVIRONMENT "${e2e_wine_environment};PELORANT_BUILD_DIR=${CMAKE_BINARY_DIR};PELORANT_SOURCE_DIR=${PROJECT_SOURCE_DIR};PELORANT_WINE64=${CMAKE_CROSSCOMPILING_EMULATOR};PELORANT_WINESERVER=${PELORANT_WINESERVER}")
  endforeach()
endif()

# The installer packages (scripts/package-windows) installed, updated and removed under Wine, each kind in a Wine
# prefix and on an X display of its own (tests/packaging); the packages of the two versions are built once.
if(PELORANT_XVFB)
  set(packaging_tests_dir ${CMAKE_BINARY_DIR}/packaging-tests)
  set(packaging_test ${PELORANT_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows_packages_test.py)
  add_test(NAME windows.packaging.make COMMAND ${packaging_test} make ${CMAKE_BINARY_DIR} ${packaging_tests_dir})
  add_test(NAME windows.packaging.msi COMMAND ${packaging_test} msi ${CMAKE_BINARY_DIR} ${packaging_tests_dir})
  add_test(NAME windows.packaging.nsis COMMAND ${packaging_test} nsis ${CMAKE_BINARY_DIR} ${packaging_tests_dir})
  set_tests_properties(windows.packaging.make PROPERTIES FIXTURES_SETUP windows_packages TIMEOUT 300)
  set_tests_properties(windows.packaging.msi windows.packaging.nsis PROPERTIES
    FIXTURES_REQUIRED windows_packages TIMEOUT 600)
  set_tests_properties(windows.packaging.make windows.packaging.msi windows.packaging.nsis PROPERTIES LABELS windows)
endif()
