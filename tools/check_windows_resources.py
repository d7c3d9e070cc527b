#!/usr/bin/env python3
"""Checks the resources of a built Windows program file with icoutils (wrestool, icotool): the icon group
32512 with its six 32-bit images, the version resource and the application manifest."""
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from pathlib import Path

ICON_SIZES = [16, 24, 32, 48, 64, 256]
VERSION_STRINGS = {
    "ProductName": "Pelorant",
    "FileDescription": "Pelorant",
    "CompanyName": "pelorant",
    "FileVersion": "0.1.3",
    "ProductVersion": "0.1.3",
}
ASSEMBLY = "{urn:schemas-microsoft-com:asm.v1}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
ASSEMBLY_V3 = "{urn:schemas-microsoft-com:asm.v3}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
WINDOWS_8_1 = "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"


def extract(program, kind, name, raw):
    arguments = ["wrestool", "-x", f"--type={kind}", f"--name={name}", program]
    if raw:
        arguments.insert(2, "--raw")
    data = subprocess.run(arguments, check=True, capture_output=True).stdout
    if not data:
        raise SystemExit(f"no resource of type {kind} named {name}")
    return data


def check_icon_group(program):
    with tempfile.TemporaryDirectory() as folder:
        ico = Path(folder) / "group.ico"
        ico.write_bytes(extract(program, 14, 32512, raw=False))
        listing = subprocess.run(["icotool", "-l", str(ico)], check=True, capture_output=True, text=True).stdout
    images = []
    for line in listing.splitlines():
        fields = dict(part.lstrip("-").split("=", 1) for part in line.split() if "=" in part)
        images.append((int(fields["width"]), int(fields["height"]), int(fields["bit-depth"])))
    expected = [(size, size, 32) for size in ICON_SIZES]
    if sorted(images) != expected:
        raise SystemExit(f"icon group 32512 holds {images}, expected {expected}")


def version_strings(data):
    """The StringFileInfo values of a VS_VERSIONINFO block: walks its nested (length, value length, type, key)
    records."""
    found = {}

    def walk(offset, end, depth):
        while offset + 6 <= end:
            length, value_length, kind = struct.unpack_from("<HHH", data, offset)
            if length == 0:
                break
            key_end = data.index(b"\0\0", offset + 6)
            while (key_end - offset - 6) % 2:
                key_end = data.index(b"\0\0", key_end + 1)
            key = data[offset + 6:key_end].decode("utf-16-le")
            value_start = (key_end + 2 + 3) & ~3
            if depth == 3 and kind == 1:
                found[key] = data[value_start:value_start + 2 * value_length].decode("utf-16-le").rstrip("\0")
            children = value_start + (2 * value_length if kind == 1 else value_length)
            walk((children + 3) & ~3, offset + length, depth + 1)
            offset = (offset + length + 3) & ~3

    walk(0, len(data), 0)
    return found


def check_version(program):
    data = extract(program, 16, 1, raw=True)
    signature = data.find(struct.pack("<I", 0xFEEF04BD))
    if signature < 0:
        raise SystemExit("the version resource has no fixed file information")
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", data, signature + 8)
    fixed = (file_ms >> 16, file_ms & 0xFFFF, file_ls >> 16, file_ls & 0xFFFF)
    product = (product_ms >> 16, product_ms & 0xFFFF, product_ls >> 16, product_ls & 0xFFFF)
    if fixed != (0, 1, 3, 0) or product != (0, 1, 3, 0):
        raise SystemExit(f"fixed versions {fixed} and {product}, expected 0.1.3.0")
    strings = version_strings(data)
    for key, value in VERSION_STRINGS.items():
        if strings.get(key) != value:
            raise SystemExit(f"version string {key} is {strings.get(key)!r}, expected {value!r}")


def check_manifest(program):
    root = ElementTree.fromstring(extract(program, 24, 1, raw=True))
    elements = [element.tag.removeprefix(ASSEMBLY) for element in root.iter()]
    compatibility = [f"{COMPATIBILITY}{tag}" for tag in ("compatibility", "application", "supportedOS", "supportedOS")]
    settings = [f"{ASSEMBLY_V3}application", f"{ASSEMBLY_V3}windowsSettings", f"{SETTINGS_2005}dpiAware",
                f"{SETTINGS_2016}dpiAwareness"]
    expected = ["assembly", "dependency", "dependentAssembly", "assemblyIdentity", *compatibility, *settings]
    if elements != expected:
        raise SystemExit(f"the manifest declares more or less than the common controls, the systems and the DPI "
                         f"awareness: {elements}")
    aware = root.find(f"{ASSEMBLY_V3}application/{ASSEMBLY_V3}windowsSettings/{SETTINGS_2005}dpiAware").text
    awareness = root.find(f"{ASSEMBLY_V3}application/{ASSEMBLY_V3}windowsSettings/{SETTINGS_2016}dpiAwareness").text
    if aware.strip() != "true/pm" or awareness.strip() != "PerMonitorV2, PerMonitor":
        raise SystemExit(f"the manifest's DPI awareness is {aware!r} and {awareness!r}, expected per-monitor v2")
    systems = [system.attrib.get("Id") for system in root.iter(f"{COMPATIBILITY}supportedOS")]
    if systems != [WINDOWS_10, WINDOWS_8_1]:
        raise SystemExit(f"the manifest's systems are {systems}, expected Windows 10 and 8.1")
    identity = root.find(f"{ASSEMBLY}dependency/{ASSEMBLY}dependentAssembly/{ASSEMBLY}assemblyIdentity").attrib
    wanted = {
        "name": "Microsoft.Windows.Common-Controls",
        "version": "6.0.0.0",
        "processorArchitecture": "*",
        "language": "*",
    }
    for key, value in wanted.items():
        if identity.get(key) != value:
            raise SystemExit(f"manifest {key} is {identity.get(key)!r}, expected {value!r}")


def main():
    program = sys.argv[1]
    check_icon_group(program)
    check_version(program)
    check_manifest(program)
    print(f"{program}: icon group 32512 ({', '.join(map(str, ICON_SIZES))} px), version 0.1.3.0, manifest")


if __name__ == "__main__":
    main()
