#!/usr/bin/env python3
"""The Windows installer packages (scripts/package-windows) installed, updated and removed under Wine.

    windows_packages_test.py make BUILD_DIR OUT_DIR
        builds the packages the tests install into OUT_DIR: version A and a higher version B, each with
        record_command_line.exe as the client (B's with bytes of its own), so that a test sees which version's
        program is installed and the command line the installer started it with;
    windows_packages_test.py msi|nsis BUILD_DIR OUT_DIR
        the tests of one kind of package, in a Wine prefix of their own inside OUT_DIR.

The update road is driven by tests/support/win32/hand_off_main.cpp, which gives the installers the command
line of the client's hand-off.
"""
import getpass
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
VERSION_A = "0.1.3"
VERSION_B = "0.2.0"
# The relaunch's arguments that every road carries: no blank, quote or empty argument.
PLAIN_ARGS = ["--server=10.0.0.5:8080", "--personal"]
# Arguments that the client only gets back when every step keeps the quoting.
MSI_ARGS = [
    ["--server=10.0.0.5:8080", "--personal"],
    [],
    ["--name=a b", ""],
    ['say "hi"', "--x=1"],
    ["--nombre=ñandú", "x"],
    ["C:\\dir with space\\", "a\\b"],
]
# The hand-off writes the client's arguments after /ARGS as they are, without quoting; the installer starts the
# client with that text: (the hand-off's arguments, what the client reads).
NSIS_ARGS = [
    (["--server=10.0.0.5:8080", "--personal"], ["--server=10.0.0.5:8080", "--personal"]),
    ([], []),
    (["--nombre=ñandú", "/S", "/ARGS"], ["--nombre=ñandú", "/S", "/ARGS"]),
    (['"--name=a b"', '""'], ["--name=a b", ""]),
]

BUILD = OUT = KIND = None


def win_path(path):
    return "Z:" + str(path).replace("/", "\\")


def make_packages(build, out):
    tests = build / "tests"
    program_b = out / "program-b.exe"
    out.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(tests / "record_command_line.exe", program_b)
    with open(program_b, "ab") as file:
        file.write(b"version B")
    for version, program in ((VERSION_A, tests / "record_command_line.exe"), (VERSION_B, program_b)):
        subprocess.run([ROOT / "scripts/package-windows", "--build", build, "--version", version, "--program",
                        program, "--out", out / "packages"], check=True)


def wine_program(name):
    return shutil.which(name, path="/usr/lib/wine:" + os.environ.get("PATH", ""))


class Wine:
    """A Wine prefix of the test's own, set up anew, on an X display of its own: the installers' progress
    windows need one."""

    def __init__(self, folder):
        self.prefix = folder / f"wine-{KIND}"
        shutil.rmtree(self.prefix, ignore_errors=True)
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0",
                                      "1024x768x24"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as display:
            number = display.readline().strip()
        self.env = dict(os.environ, WINEPREFIX=str(self.prefix), WINEARCH="win64", WINEDEBUG="-all",
                        DISPLAY=":" + number, WINEDLLOVERRIDES="mscoree=;mshtml=")
        self.wine = wine_program("wine64")
        self.run("wineboot", "--init")
        # A Wine process that stays between the commands: each one would otherwise start Wine's services anew.
        self.idle = subprocess.Popen([self.wine, BUILD / "tests/hand_off.exe", "idle"], env=self.env,
                                     stdin=subprocess.PIPE)
        self.install_dir = self.prefix / "drive_c/Program Files/Pelorant"
        self.record = self.install_dir / "pelorant.exe.args"
        self.kiosk_record = self.prefix / "drive_c/ProgramData/Pelorant/quiosco.txt"

    def run(self, *args, timeout=180):
        # Files rather than pipes: a service that Wine starts for the command inherits its output and outlives it.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            finished = subprocess.run([self.wine, *map(str, args)], env=self.env, stdout=out, stderr=err,
                                      timeout=timeout)
            out.seek(0)
            err.seek(0)
            finished.stdout = out.read().decode(errors="replace")
            finished.stderr = err.read().decode(errors="replace")
        return finished

    def start(self, *args):
        return subprocess.Popen([self.wine, *map(str, args)], env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def hand_off(self, *args):
        return self.run(BUILD / "tests/hand_off.exe", *args)

    def stop(self):
        self.idle.stdin.close()
        self.idle.wait(timeout=60)
        subprocess.run([wine_program("wineserver"), "--wait"], env=self.env, timeout=60)
        self.xvfb.terminate()
        self.xvfb.wait(timeout=60)

    def registry(self, key):
        """The values of the key and its subkeys, by subkey."""
        answer = self.run("reg", "query", key, "/s")
        keys, current = {}, None
        for line in answer.stdout.splitlines():
            if line.startswith("HKEY_"):
                current = keys.setdefault(line.strip(), {})
            elif current is not None and line.startswith("    "):
                parts = line.strip().split(None, 2)
                if len(parts) >= 2:
                    current[parts[0]] = parts[2] if len(parts) == 3 else ""
        return keys

    def installed_versions(self):
        """DisplayVersion of every product named Pelorant in Add/Remove Programs."""
        keys = self.registry(r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall")
        return sorted(v.get("DisplayVersion", "") for v in keys.values() if v.get("DisplayName") == "Pelorant")

    def pending_renames(self):
        """Whether a file of the installed client waits to be replaced or removed at the next start."""
        answer = self.run("reg", "query", r"HKLM\System\CurrentControlSet\Control\Session Manager", "/v",
                          "PendingFileRenameOperations")
        # NSIS's uninstaller leaves its copy in the temporary folder to this list.
        return answer.returncode == 0 and "program files\\pelorant" in answer.stdout.lower()

    def relaunch_args(self, timeout=90):
        """The arguments the installed client was started with, as the client reads them; None if it was not.
        The wait is generous: under Wine on a loaded machine one installation's programs take tens of seconds."""
        deadline = time.monotonic() + timeout
        while not self.record.exists():
            if time.monotonic() > deadline:
                return None
            time.sleep(0.2)
        answer = self.hand_off("args", r"C:\Program Files\Pelorant\pelorant.exe.args")
        return json.loads(answer.stdout)

    def shortcuts(self):
        # Windows Installer under Wine puts the all-users Start menu entries of a per-machine package into the
        # user's Start menu; NSIS's go where Windows puts them.
        folders = [self.prefix / "drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs",
                   self.prefix / "drive_c/users" / getpass.getuser() /
                   "AppData/Roaming/Microsoft/Windows/Start Menu/Programs"]
        return [folder / "Pelorant.lnk" for folder in folders if (folder / "Pelorant.lnk").exists()]


def program_bytes(version):
    if version == VERSION_A:
        return (BUILD / "tests/record_command_line.exe").read_bytes()
    return (OUT / "program-b.exe").read_bytes()


def package(version, kind):
    name = f"Pelorant-{version}-x64.msi" if kind == "msi" else f"Pelorant-{version}-x64-setup.exe"
    return win_path(OUT / "packages" / name)


class PackageTest(unittest.TestCase):
    kind = None

    @classmethod
    def setUpClass(cls):
        cls.wine = Wine(OUT)

    @classmethod
    def tearDownClass(cls):
        cls.wine.stop()

    def setUp(self):
        self.wine.record.unlink(missing_ok=True)

    def tearDown(self):
        # Every test starts with nothing installed.
        self.wine.record.unlink(missing_ok=True)
        if self.wine.installed_versions():
            self.uninstall()

    def assert_installed(self, version):
        folder = self.wine.install_dir
        self.assertEqual((folder / "pelorant.exe").read_bytes(), program_bytes(version))
        for name in ("WebView2Loader.dll", "libsodium.dll"):
            self.assertTrue((folder / name).is_file(), name)
        self.assertEqual(self.wine.installed_versions(), [version])
        self.assertEqual(len(self.wine.shortcuts()), 1)
        self.assertFalse(self.wine.pending_renames(), "a file was left to be replaced at the next start")

    def assert_uninstalled(self):
        self.assertEqual(self.wine.installed_versions(), [])
        self.assertFalse(self.wine.install_dir.exists(), list(self.wine.install_dir.glob("*")))
        self.assertEqual(self.wine.shortcuts(), [])

    def keep_a_kiosk_record(self):
        self.wine.kiosk_record.parent.mkdir(parents=True, exist_ok=True)
        self.wine.kiosk_record.write_text("kiosk record\n")

    def hand_off(self, version, mode, args):
        answer = self.wine.hand_off("run", self.kind, package(version, self.kind), mode, *args)
        self.assertEqual(answer.returncode, 0, answer.stdout + answer.stderr)

    def assert_machine_folder_read_only(self):
        # Wine keeps no owner and maps the folder's rules onto its mode: no one but its owner may write it.
        folder = self.wine.kiosk_record.parent
        self.assertTrue(folder.is_dir())
        self.assertEqual(folder.stat().st_mode & 0o002, 0, oct(folder.stat().st_mode))

    def test_installs_updates_in_place_and_uninstalls_leaving_the_kiosk_record(self):
        # A machine folder that a pupil made, writable to everyone, before the client was installed.
        folder = self.wine.kiosk_record.parent
        folder.mkdir(parents=True, exist_ok=True)
        folder.chmod(0o777)
        self.install_silently(VERSION_A)
        self.assert_installed(VERSION_A)
        self.assert_machine_folder_read_only()
        self.assertFalse(self.wine.record.exists(), "started without being asked to")
        self.keep_a_kiosk_record()
        # For the MSI package, Wine's own msiexec with the hand-off's command line.
        self.hand_off(VERSION_B, "passive", PLAIN_ARGS)
        self.assertEqual(self.wine.relaunch_args(), PLAIN_ARGS)
        self.assert_installed(VERSION_B)
        self.wine.record.unlink()
        self.uninstall()
        self.assert_uninstalled()
        self.assertEqual(self.wine.kiosk_record.read_text(), "kiosk record\n")

    def test_update_waits_for_the_client_that_is_still_ending(self):
        self.install_silently(VERSION_A)
        # The old client goes on for seconds after the hand-off started the installer.
        ending = self.wine.start(win_path(self.wine.install_dir / "pelorant.exe"), "--hold=4000")
        self.assertIsNotNone(self.wine.relaunch_args(), "the old client did not start")
        self.wine.record.unlink()
        self.hand_off(VERSION_B, "passive", PLAIN_ARGS)
        self.assertEqual(ending.wait(timeout=60), 0)
        self.assertEqual(self.wine.relaunch_args(), PLAIN_ARGS)
        self.assert_installed(VERSION_B)


class MsiPackage(PackageTest):
    kind = "msi"

    def install_silently(self, version, *properties):
        answer = self.wine.run("msiexec", "/i", package(version, "msi"), "/qn", *properties)
        self.assertEqual(answer.returncode, 0, answer.stdout + answer.stderr)

    def uninstall(self):
        version = self.wine.installed_versions()[0]
        answer = self.wine.run("msiexec", "/x", package(version, "msi"), "/qn")
        self.assertEqual(answer.returncode, 0, answer.stdout + answer.stderr)

    def test_refuses_to_replace_a_newer_version(self):
        self.install_silently(VERSION_B)
        answer = self.wine.run("msiexec", "/i", package(VERSION_A, "msi"), "/qn")
        self.assertNotEqual(answer.returncode, 0)
        self.assert_installed(VERSION_B)

    def test_relaunch_passes_the_arguments_exactly(self):
        # Wine's msiexec drops the doubled quotes inside a quoted property value, where Windows' keeps one
        # quote each; the same property text goes to Windows Installer's API here, as Windows' msiexec hands it on.
        self.install_silently(VERSION_A)
        for args in MSI_ARGS:
            with self.subTest(args=args):
                self.wine.record.unlink(missing_ok=True)
                answer = self.wine.hand_off("api", package(VERSION_B, "msi"), *args)
                self.assertEqual(answer.returncode, 0, answer.stdout + answer.stderr)
                self.assertEqual(self.wine.relaunch_args(), args)
        self.assert_installed(VERSION_B)


class NsisInstaller(PackageTest):
    kind = "nsis"

    def install_silently(self, version, *options):
        answer = self.wine.run(package(version, "nsis"), "/S", *options)
        self.assertEqual(answer.returncode, 0, answer.stdout + answer.stderr)

    def uninstall(self):
        answer = self.wine.run(self.wine.install_dir / "uninstall.exe", "/S")
        self.assertEqual(answer.returncode, 0, answer.stdout + answer.stderr)
        # The uninstaller runs on from a copy of itself in the temporary folder, so that it can remove itself.
        deadline = time.monotonic() + 60
        while self.wine.install_dir.exists() and time.monotonic() < deadline:
            time.sleep(0.2)

    def test_relaunch_passes_the_arguments_exactly(self):
        self.install_silently(VERSION_A)
        for mode in ("passive", "quiet"):
            for given, read in NSIS_ARGS:
                with self.subTest(mode=mode, args=given):
                    self.wine.record.unlink(missing_ok=True)
                    self.hand_off(VERSION_B, mode, given)
                    self.assertEqual(self.wine.relaunch_args(), read)
        self.assert_installed(VERSION_B)


def main():
    global BUILD, OUT, KIND
    if len(sys.argv) != 4 or sys.argv[1] not in ("make", "msi", "nsis"):
        sys.exit(__doc__)
    KIND, BUILD, OUT = sys.argv[1], Path(sys.argv[2]).resolve(), Path(sys.argv[3]).resolve()
    if KIND == "make":
        make_packages(BUILD, OUT)
        return
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(MsiPackage if KIND == "msi" else NsisInstaller)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
