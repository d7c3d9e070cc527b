#!/usr/bin/env python3
"""Restores the Windows build's NuGet packages (windows-packages.csproj) into the NuGet packages folder and checks
each package file against the SHA-512 pinned beside it, and the files extracted from it against their copy in it.
When every package is there and checks out, it restores nothing. A package that fails a check fails the run: it is
never used.

Usage: restore.py PACKAGES_FOLDER"""

import base64
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse
import xml.etree.ElementTree as ElementTree
import zipfile

PROJECT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "windows-packages.csproj")


def pinned_packages():
    packages = []
    for item in ElementTree.parse(PROJECT).getroot().iter("PackageDownload"):
        version = item.get("Version", "")
        if not (version.startswith("[") and version.endswith("]")) or not item.get("Sha512"):
            sys.exit(f"{PROJECT}: {item.get('Include')} needs an exact version [x.y.z] and a Sha512")
        packages.append((item.get("Include"), version[1:-1], item.get("Sha512")))
    return packages


def package_file(folder, name, version):
    # NuGet's folder layout: lower-case id and version.
    name, version = name.lower(), version.lower()
    return os.path.join(folder, name, version, f"{name}.{version}.nupkg")


def sha512(path):
    digest = hashlib.sha512()
    with open(path, "rb") as file:
        for block in iter(lambda: file.read(1 << 20), b""):
            digest.update(block)
    return base64.b64encode(digest.digest()).decode()


def changed_files(path):
    """The files beside the package file that differ from their copy in it: the build uses those files."""
    folder = os.path.dirname(path)
    changed = []
    with zipfile.ZipFile(path) as package:
        for entry in package.infolist():
            name = urllib.parse.unquote(entry.filename)
            # The package's own records, which NuGet does not extract as they are.
            if entry.is_dir() or name.startswith(("_rels/", "package/", "[Content_Types]")) or name.endswith(".nuspec"):
                continue
            try:
                with open(os.path.join(folder, name), "rb") as file:
                    same = file.read() == package.read(entry)
            except OSError:
                same = False
            if not same:
                changed.append(name)
    return changed


def check(folder, packages):
    """The packages still to restore; exits on a package whose file differs from its pin, or whose extracted
    files differ from the package's."""
    missing = []
    for name, version, pinned in packages:
        path = package_file(folder, name, version)
        if not os.path.exists(path):
            missing.append(name)
            continue
        if sha512(path) != pinned:
            problem = "does not have its pinned SHA-512 (tools/nuget/windows-packages.csproj)"
        elif changed := changed_files(path):
            problem = f"has files that differ from the package's: {', '.join(changed)}"
        else:
            continue
        sys.exit(f"NuGet package {name} {version} in {os.path.dirname(path)} {problem}: remove that folder and run "
                 f"scripts/setup again")
    return missing


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = os.path.abspath(sys.argv[1])
    packages = pinned_packages()
    missing = check(folder, packages)
    if not missing:
        return
    print(f"Restoring NuGet packages into {folder}: {', '.join(missing)}", flush=True)
    # A copy of the project in a folder of its own, so that restoring writes nothing into the source tree.
    with tempfile.TemporaryDirectory(prefix="pelorant-nuget-") as work:
        project = os.path.join(work, os.path.basename(PROJECT))
        shutil.copyfile(PROJECT, project)
        env = dict(os.environ, DOTNET_CLI_TELEMETRY_OPTOUT="1", DOTNET_NOLOGO="1")
        subprocess.run(["dotnet", "restore", project, "--packages", folder, "--verbosity", "quiet"], check=True,
                       env=env)
    missing = check(folder, packages)
    if missing:
        sys.exit(f"dotnet restore left out the NuGet packages {', '.join(missing)}")


if __name__ == "__main__":
    main()
