#!/usr/bin/env python3
"""Builds the Debian package the documented way (scripts/build-deb.sh) and
checks it: lintian finds nothing at any level, and the package holds the game
where Debian wants it.

Usage: check_package.py SOURCE_DIR OUT_DIR VERSION
"""
import pathlib
import shutil
import subprocess
import sys
import unittest

SOURCE, OUT, VERSION = sys.argv[1:4]
del sys.argv[1:]
OUT = pathlib.Path(OUT)


def tree_state():
    """What git sees in the source tree, ignored files included."""
    return subprocess.run(["git", "-C", SOURCE, "status", "--porcelain", "--ignored"],
                          capture_output=True, text=True, check=True).stdout


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(OUT, ignore_errors=True)
        cls.before = tree_state()
        build = subprocess.run([f"{SOURCE}/scripts/build-deb.sh", str(OUT)], capture_output=True, text=True)
        cls.after = tree_state()
        if build.returncode:
            raise RuntimeError("build-deb.sh failed:\n" + build.stdout[-6000:] + build.stderr[-6000:])
        cls.log = build.stdout.splitlines()
        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                              check=True).stdout.strip()
        cls.deb = OUT / f"velzor-quintaveo_{VERSION}_{arch}.deb"
        if not cls.deb.is_file():
            raise RuntimeError(f"no {cls.deb.name} among: {sorted(p.name for p in OUT.iterdir())}")
        cls.root = OUT / "root"
        subprocess.run(["dpkg-deb", "-x", str(cls.deb), str(cls.root)], check=True)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", str(self.deb), name], capture_output=True, text=True,
                              check=True).stdout.strip()

    def test_lintian_finds_nothing(self):
        run = subprocess.run(["lintian", "--pedantic", "--display-info", "--fail-on", "error,warning,info,pedantic",
                              str(self.deb)], capture_output=True, text=True)
        tags = [line for line in run.stdout.splitlines() if line[:3] in ("E: ", "W: ", "I: ", "P: ")]
        self.assertEqual(tags, [], run.stdout)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)

    def test_package_carries_the_projects_version(self):
        self.assertEqual(self.field("Version"), VERSION)

    def test_game_sits_in_usr_games_with_its_manual_page_and_changelog(self):
        for path in ("usr/games/VoQuintaveo", "usr/share/man/man6/VoQuintaveo.6.gz",
                     "usr/share/doc/velzor-quintaveo/changelog.gz", "usr/share/doc/velzor-quintaveo/copyright"):
            with self.subTest(path=path):
                self.assertTrue((self.root / path).is_file())
        self.assertFalse((self.root / "usr/bin").exists())

    def test_copyright_is_debians_file_and_says_what_the_licence_says(self):
        shipped = (self.root / "usr/share/doc/velzor-quintaveo/copyright").read_text(encoding="utf-8")
        self.assertEqual(shipped, (pathlib.Path(SOURCE) / "packaging/debian/copyright").read_text(encoding="utf-8"))
        # The last paragraph holds the licence's text, folded as Debian folds it.
        folded = shipped.rstrip("\n").split("\n\n")[-1].split("\n")[1:]
        unfolded = "\n".join("" if line == " ." else line[1:] for line in folded)
        licence = (pathlib.Path(SOURCE) / "LICENSE").read_text(encoding="utf-8")
        self.assertEqual(unfolded, licence[licence.index("Permission"):].rstrip("\n"))

    def test_recommends_a_sound_server_and_the_wayland_plugin(self):
        self.assertEqual(self.field("Recommends"), "pipewire-pulse | pulseaudio, qt6-wayland")
        self.assertEqual(self.field("Section"), "games")

    def test_game_searches_no_library_path_of_its_own(self):
        dynamic = subprocess.run(["readelf", "-d", str(self.root / "usr/games/VoQuintaveo")], capture_output=True,
                                 text=True, check=True).stdout
        self.assertNotIn("RPATH", dynamic)
        self.assertNotIn("RUNPATH", dynamic)

    def test_game_is_built_with_debians_flags_alone(self):
        # dh builds verbosely: every compiler call is in the log.
        compiles = [line for line in self.log if "/usr/bin/c++" in line and ".cpp.o -c " in line]
        links = [line for line in self.log if "/usr/bin/c++" in line and " -o VoQuintaveo " in line]
        self.assertTrue(compiles, "no compiler calls in the build log")
        self.assertEqual(len(links), 1, links)
        for line in compiles:
            with self.subTest(line=line.split()[-1]):
                for flag in ("-O2", "-fstack-protector-strong", "-D_FORTIFY_SOURCE=2"):
                    self.assertIn(f" {flag} ", line)
                self.assertNotIn("-fsanitize", line)
        for flag in ("-Wl,-z,relro", "-Wl,-z,now"):
            self.assertIn(flag, links[0])
        self.assertNotIn("-fsanitize", links[0])

    def test_source_tree_is_left_as_it_was(self):
        self.assertEqual(self.after, self.before)


if __name__ == "__main__":
    unittest.main(verbosity=2)
