#!/usr/bin/env python3
"""Gathers the local screen's stored files under their stored names, for the build step that embeds them.

Writes into the output folder the thirteen files (sub-folders as their keys say), keys.txt with one key per
line, and script_hash.txt with the base64 SHA-256 of app.js taken with LF line ends.
"""

import argparse
import base64
import hashlib
import os
import shutil
import sys

PAGE_FILES = ["index.html", "app.js", "style.css", "icono.svg"]

# The stored fonts in the order of the stored-file table; each comes from the package named by its prefix.
FONTS = [
    "atkinson-hyperlegible-latin-400-normal.woff2",
    "atkinson-hyperlegible-latin-700-normal.woff2",
    "bricolage-grotesque-latin-800-normal.woff2",
    "ibm-plex-mono-latin-400-normal.woff2",
    "bricolage-grotesque-latin-700-normal.woff2",
    "ibm-plex-mono-latin-600-normal.woff2",
]
FAMILIES = ["atkinson-hyperlegible", "bricolage-grotesque", "ibm-plex-mono"]


def sources(root):
    """Yields (key, source path) for every stored file, in the order of the table."""
    ui = os.path.join(root, "ui")
    for name in PAGE_FILES:
        yield "/" + name, os.path.join(ui, name)
    packages = os.path.join(ui, "node_modules", "@fontsource")
    for file in FONTS:
        family = file.split("-latin-")[0]
        yield f"/fonts/{file}", os.path.join(packages, family, "files", file)
    for family in FAMILIES:
        # The package's LICENSE opens with the family's copyright notice and holds the whole OFL 1.1 text.
        yield f"/fonts/LICENSE-{family}.txt", os.path.join(packages, family, "LICENSE")


def script_hash(app_js):
    """The script hash of app.js: SHA-256 over its text with CRLF turned into LF, in base64."""
    text = app_js.replace(b"\r\n", b"\n")
    return base64.b64encode(hashlib.sha256(text).digest()).decode("ascii")


def collect(root, out):
    if not os.path.isdir(os.path.join(root, "ui", "node_modules", "@fontsource")):
        raise SystemExit(f"collect_ui: {os.path.join(root, 'ui', 'node_modules')} is missing; "
                         "run scripts/setup (npm ci in ui/) first")
    files = list(sources(root))
    missing = [path for _, path in files if not os.path.isfile(path)]
    if missing:
        raise SystemExit("collect_ui: missing " + ", ".join(missing))
    for key, path in files:
        target = os.path.join(out, *key.lstrip("/").split("/"))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(path, target)
    with open(os.path.join(out, "keys.txt"), "w", encoding="utf-8", newline="\n") as keys:
        keys.writelines(key + "\n" for key, _ in files)
    with open(os.path.join(root, "ui", "app.js"), "rb") as app_js:
        digest = script_hash(app_js.read())
    with open(os.path.join(out, "script_hash.txt"), "w", encoding="ascii", newline="\n") as hash_file:
        hash_file.write(digest + "\n")
    return [key for key, _ in files]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True, help="the repository's root folder")
    parser.add_argument("--out", required=True, help="folder that receives the stored files")
    args = parser.parse_args()
    for key in collect(os.path.abspath(args.root), os.path.abspath(args.out)):
        print(key)


if __name__ == "__main__":
    sys.exit(main())
