#!/usr/bin/env python3
"""Writes lib/url_pattern/url_pattern_names.cpp: the non-ASCII code points that may start or continue the name of a URL
pattern group, which are those of an ECMAScript identifier: the Unicode properties ID_Start and ID_Continue.
ASCII and the two joiners that ECMAScript adds are left to the code. Run it again when the Unicode data is
updated:

    tools/gen_url_pattern_names.py /usr/share/unicode > lib/url_pattern/url_pattern_names.cpp
"""

import sys
from pathlib import Path

from unicode_data import (
    LAST_CODE_POINT,
    property_ranges,
    to_ranges,
    write_generated_notice,
    write_ranges,
)


def non_ascii_ranges(folder, wanted):
    flags = bytearray(LAST_CODE_POINT + 1)
    for first, last in property_ranges(folder / "DerivedCoreProperties.txt", wanted):
        for code in range(max(first, 0x80), last + 1):
            flags[code] = 1
    return to_ranges(flags)


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode")
    out = sys.stdout
    write_generated_notice(out, "tools/gen_url_pattern_names.py", "lib/url_pattern/url_pattern_names.cpp", folder)
    out.write('#include "lib/url_pattern/url_pattern_names.hpp"\n\n')
    out.write("namespace lib::url_pattern {\n\n")
    out.write("namespace {\n\n")
    out.write("using lib::text::CodePointRange;\n\n")
    out.write("// One range a line keeps updates readable as diffs.\n")
    out.write("// clang-format off\n")
    write_ranges(out, "CodePointRange id_start", non_ascii_ranges(folder, "ID_Start"))
    write_ranges(out, "CodePointRange id_continue", non_ascii_ranges(folder, "ID_Continue"))
    out.write("// clang-format on\n\n")
    out.write("}  // namespace\n\n")
    out.write("std::span<const CodePointRange> id_start_code_points() { return id_start; }\n\n")
    out.write("std::span<const CodePointRange> id_continue_code_points() { return id_continue; }\n\n")
    out.write("}  // namespace lib::url_pattern\n")


if __name__ == "__main__":
    main()
