# Embeds a folder's files, compressed, into a static library that defines one function returning a
# shell::EmbeddedFiles table. The files are compressed on the build machine (tools/embed_files.py) with the codec
# that the target's stored-file source reads: brotli on Linux, zlib on Windows.
#
#   pelorant_embed_files(<target> FUNCTION <namespace::name> DIR <folder> [COLLECT <script>])
#
# With COLLECT (a script that takes --root and --out and writes the files under their keys plus keys.txt and,
# optionally, script_hash.txt) the files come from the script's output; without it, every file of DIR.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# Cached, as the function is called from other folders than the one that includes this file.
set(PELORANT_EMBED_PYTHON ${PELORANT_EMBED_PYTHON} CACHE INTERNAL "")
if(NOT WIN32)
  find_program(PELORANT_BROTLI brotli REQUIRED)
endif()

function(pelorant_embed_files target)
  cmake_parse_arguments(EMBED "" "FUNCTION;DIR;COLLECT" "" ${ARGN})
  set(pelorant_embed_script ${PROJECT_SOURCE_DIR}/tools/embed_files.py)
  if(WIN32)
    set(pelorant_embed_codec --codec zlib)
  else()
    set(pelorant_embed_codec --codec brotli --brotli ${PELORANT_BROTLI})
  endif()
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${EMBED_DIR}/*)
  set(embed ${PELORANT_EMBED_PYTHON} ${pelorant_embed_script} --out ${generated} --function ${EMBED_FUNCTION}
    ${pelorant_embed_codec})
  if(EMBED_COLLECT)
    set(collected ${CMAKE_CURRENT_BINARY_DIR}/${target}_files)
    add_custom_command(OUTPUT ${generated}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${collected}
      COMMAND ${PELORANT_EMBED_PYTHON} ${EMBED_COLLECT} --root ${PROJECT_SOURCE_DIR} --out ${collected}
      COMMAND ${embed} --dir ${collected} --keys ${collected}/keys.txt --hash ${collected}/script_hash.txt
      DEPENDS ${pelorant_embed_script} ${inputs} ${EMBED_COLLECT}
      COMMENT "Collecting and embedding ${EMBED_DIR}"
      VERBATIM)
  else()
    add_custom_command(OUTPUT ${generated}
      COMMAND ${embed} --dir ${EMBED_DIR}
      DEPENDS ${pelorant_embed_script} ${inputs}
      COMMENT "Embedding ${EMBED_DIR}"
      VERBATIM)
  endif()
  add_library(${target} STATIC ${generated})
  target_link_libraries(${target} PUBLIC pelorant_lib)
endfunction()
