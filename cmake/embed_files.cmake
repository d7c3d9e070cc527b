# Embeds a folder's files, brotli-compressed, into a static library that defines one function returning a
# shell::EmbeddedFiles table.
#
#   pelorant_embed_files(<target> FUNCTION <namespace::name> DIR <folder> [COLLECT <script>])
#
# With COLLECT (a script that takes --root and --out and writes the files under their keys plus keys.txt and,
# optionally, script_hash.txt) the files come from the script's output; without it, every file of DIR.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

add_executable(embed_files ${PROJECT_SOURCE_DIR}/tools/embed_files.cpp)
target_link_libraries(embed_files PRIVATE PkgConfig::BROTLI)

function(pelorant_embed_files target)
  cmake_parse_arguments(EMBED "" "FUNCTION;DIR;COLLECT" "" ${ARGN})
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${EMBED_DIR}/*)
  if(EMBED_COLLECT)
    set(collected ${CMAKE_CURRENT_BINARY_DIR}/${target}_files)
    add_custom_command(OUTPUT ${generated}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${collected}
      COMMAND ${Python3_EXECUTABLE} ${EMBED_COLLECT} --root ${PROJECT_SOURCE_DIR} --out ${collected}
      COMMAND embed_files --out ${generated} --function ${EMBED_FUNCTION} --dir ${collected}
              --keys ${collected}/keys.txt --hash ${collected}/script_hash.txt
      DEPENDS embed_files ${inputs} ${EMBED_COLLECT}
      COMMENT "Collecting and embedding ${EMBED_DIR}"
      VERBATIM)
  else()
    add_custom_command(OUTPUT ${generated}
      COMMAND embed_files --out ${generated} --function ${EMBED_FUNCTION} --dir ${EMBED_DIR}
      DEPENDS embed_files ${inputs}
      COMMENT "Embedding ${EMBED_DIR}"
      VERBATIM)
  endif()
  add_library(${target} STATIC ${generated})
  target_link_libraries(${target} PUBLIC pelorant_lib)
endfunction()
