"""Reads the Unicode data files (Debian's unicode-data puts them in /usr/share/unicode) and writes tables of
code point ranges as C++, for the generators beside this file."""

LAST_CODE_POINT = 0x10FFFF


def assigned_categories(unicode_data):
    """Yields (first, last, category) for every assigned range; ranges come as First/Last pairs."""
    first = None
    for line in unicode_data.read_text(encoding="utf-8").splitlines():
        fields = line.split(";")
        code, name, category = int(fields[0], 16), fields[1], fields[2]
        if name.endswith(", First>"):
            first = code
            continue
        start = first if name.endswith(", Last>") else code
        first = None
        yield start, code, category


def property_ranges(derived_core_properties, wanted):
    """Yields (first, last) for every line of DerivedCoreProperties.txt that gives the property `wanted`."""
    for line in derived_core_properties.read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        codes, prop = (part.strip() for part in line.split(";"))
        if prop != wanted:
            continue
        first, _, last = codes.partition("..")
        yield int(first, 16), int(last or first, 16)


def to_ranges(flags):
    """The sorted, disjoint, inclusive ranges of the code points whose flag is set."""
    ranges = []
    for code, flag in enumerate(flags):
        if flag:
            if ranges and ranges[-1][1] == code - 1:
                ranges[-1][1] = code
            else:
                ranges.append([code, code])
    return ranges


def version(folder):
    first_line = (folder / "DerivedCoreProperties.txt").read_text(encoding="utf-8").splitlines()[0]
    return first_line.removeprefix("# DerivedCoreProperties-").removesuffix(".txt")


def write_generated_notice(out, script, output, folder):
    out.write(f"// Generated from the Unicode {version(folder)} data; do not edit. To make it again:\n")
    out.write(f"//     {script} {folder} > {output}\n")


def write_ranges(out, declaration, ranges):
    """One constexpr array of ranges, one a line, which keeps updates readable as diffs."""
    out.write(f"constexpr {declaration}[{len(ranges)}] = {{\n")
    for first, last in ranges:
        out.write(f"    {{0x{first:X}, 0x{last:X}}},\n")
    out.write("};\n")
