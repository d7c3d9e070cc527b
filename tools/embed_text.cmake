# Writes a C++ source that defines a function returning a file's bytes:
#   cmake -DINPUT=file -DOUTPUT=out.cpp -DHEADER=include/path.hpp -DNAMESPACE=ns -DFUNCTION=name -P embed_text.cmake
# The bytes are written as numbers, so any content (quotes, backslashes, line ends) comes through unchanged.
file(READ "${INPUT}" content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.
#include \"${HEADER}\"

namespace ${NAMESPACE} {

namespace {

// A closing NUL keeps the array non-empty for an empty file; it is not part of the text.
constexpr char bytes[] = {
    ${bytes}0x00};

}  // namespace

std::string_view ${FUNCTION}() { return {bytes, sizeof bytes - 1}; }

}  // namespace ${NAMESPACE}
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
