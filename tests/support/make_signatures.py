#!/usr/bin/env python3
"""Makes, with Debian's minisign, every signature that the Windows unit tests ask minisign_tool::sign for, since
they cannot run minisign under Wine, and a second key pair for minisign_tool::generate. Each signature file is
named after the SHA-256 of what it signs, as minisign_tool_windows.cpp looks it up.

Usage: make_signatures.py FIXTURE_PUBLIC_KEY FIXTURE_SECRET_KEY OUTPUT_FOLDER"""

import hashlib
import os
import subprocess
import sys
import tempfile

# The data of the tests (tests/unit/lib/crypto/minisign_test.cpp, tests/unit/src/update_commands_test.cpp).
INSTALLER = b"MZ this stands in for an installer\x00\x01\x02"
MSI = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 the new client"
UPDATE = "timestamp:1700000000\tfile:Pelorant-0.2.0-installer.msi\tversion:0.2.0"

# (key, data, trusted comment, legacy): the key is "fixture" (tests/fixtures) or "other" (the generated one).
CASES = [
    ("fixture", INSTALLER, "timestamp:1\tfile:x.msi", False),
    ("fixture", INSTALLER, "timestamp:1\tfile:x.msi", True),
    ("fixture", INSTALLER, "version:0.2.0", False),
    ("fixture", INSTALLER, "t", False),
    ("fixture", MSI, UPDATE, False),
    ("fixture", MSI, UPDATE, True),
    ("other", MSI, UPDATE, False),
    ("fixture", MSI, "timestamp:1\tversion:0.2.1", False),
    ("fixture", b"%PDF-1.7", UPDATE, False),
]


def minisign(*args):
    subprocess.run(["minisign", *args], check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    fixture_public, fixture_secret, output = sys.argv[1:]
    other = os.path.join(output, "other")
    os.makedirs(other, exist_ok=True)
    keys = {"fixture": (fixture_public, fixture_secret),
            "other": (os.path.join(other, "key.pub"), os.path.join(other, "key.sec"))}
    minisign("-G", "-W", "-f", "-p", keys["other"][0], "-s", keys["other"][1])
    with tempfile.TemporaryDirectory(prefix="pelorant-signatures-") as work:
        for key, data, comment, legacy in CASES:
            public, secret = keys[key]
            with open(public, "rb") as file:
                public_text = file.read()
            name = hashlib.sha256(public_text + b"\0" + comment.encode() + b"\0" +
                                  (b"legacy" if legacy else b"prehashed") + b"\0" + data).hexdigest()
            message = os.path.join(work, "data")
            with open(message, "wb") as file:
                file.write(data)
            minisign("-S", *(["-l"] if legacy else []), "-s", secret, "-m", message,
                     "-x", os.path.join(output, name + ".minisig"), "-t", comment)


if __name__ == "__main__":
    main()
