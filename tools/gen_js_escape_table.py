#!/usr/bin/env python3
"""Writes lib/text/js_escape_table.cpp: the code points that a JavaScript string literal writes as \\u{...}.

They are those of the general categories Cc, Cf, Cs, Co, Cn, Zl, Zp, Zs (the space excepted) and every
Grapheme_Extend code point. Run it again when the Unicode data is updated:

    tools/gen_js_escape_table.py /usr/share/unicode > lib/text/js_escape_table.cpp
"""

import sys
from pathlib import Path

from unicode_data import (
    LAST_CODE_POINT,
    assigned_categories,
    property_ranges,
    to_ranges,
    write_generated_notice,
    write_ranges,
)

ESCAPED_CATEGORIES = {"Cc", "Cf", "Cs", "Co", "Zl", "Zp", "Zs"}


def escaped_ranges(folder):
    escaped = bytearray(LAST_CODE_POINT + 1)
    assigned = bytearray(LAST_CODE_POINT + 1)
    for first, last, category in assigned_categories(folder / "UnicodeData.txt"):
        for code in range(first, last + 1):
            assigned[code] = 1
            if category in ESCAPED_CATEGORIES and code != 0x20:
                escaped[code] = 1
    for first, last in property_ranges(folder / "DerivedCoreProperties.txt", "Grapheme_Extend"):
        for code in range(first, last + 1):
            escaped[code] = 1
    # Unassigned code points are category Cn.
    return to_ranges(escaped[code] or not assigned[code] for code in range(LAST_CODE_POINT + 1))


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode")
    ranges = escaped_ranges(folder)
    out = sys.stdout
    write_generated_notice(out, "tools/gen_js_escape_table.py", "lib/text/js_escape_table.cpp", folder)
    out.write('#include "lib/text/js_escape_table.hpp"\n\n')
    out.write("namespace lib::js {\n\n")
    out.write("namespace {\n\n")
    out.write("// One range a line keeps updates readable as diffs.\n")
    out.write("// clang-format off\n")
    write_ranges(out, "CodePointRange ranges", ranges)
    out.write("// clang-format on\n\n")
    out.write("}  // namespace\n\n")
    out.write("std::span<const CodePointRange> escaped_code_points() { return ranges; }\n\n")
    out.write("}  // namespace lib::js\n")


if __name__ == "__main__":
    main()
