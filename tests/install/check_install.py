#!/usr/bin/env python3
"""Installs the build into a scratch prefix and checks that a desktop gets
everything it needs to list, show and start the game.

Usage: check_install.py CMAKE BUILD_DIR SCRATCH_DIR GAMESDIR DATADIR MANDIR VERSION [APPSTREAMCLI]

GAMESDIR, DATADIR and MANDIR are the project's install directories relative
to the prefix; VERSION is the project's version.
"""
import configparser
import os
import pathlib
import shutil
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET

# The source tree is only read: no compiled module is left beside it.
sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "scripts"))
import png_decode  # noqa: E402

CMAKE, BUILD, SCRATCH, GAMESDIR, DATADIR, MANDIR, VERSION = sys.argv[1:8]
APPSTREAMCLI = sys.argv[8] if len(sys.argv) > 8 else None
del sys.argv[1:]
PREFIX = pathlib.Path(SCRATCH) / "prefix"

ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
EXPECTED = (
    [f"{GAMESDIR}/VoQuintaveo",
     f"{DATADIR}/applications/velzor-quintaveo.desktop",
     f"{DATADIR}/metainfo/example.velzor.quintaveo.metainfo.xml",
     f"{DATADIR}/icons/hicolor/scalable/apps/velzor-quintaveo.svg",
     f"{MANDIR}/man6/VoQuintaveo.6"]
    + [f"{DATADIR}/icons/hicolor/{n}x{n}/apps/velzor-quintaveo.png" for n in ICON_SIZES])


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(SCRATCH, ignore_errors=True)
        run = subprocess.run([CMAKE, "--install", BUILD, "--prefix", str(PREFIX)],
                             capture_output=True, text=True)
        if run.returncode:
            raise RuntimeError("cmake --install failed:\n" + run.stdout + run.stderr)
        cls.files = sorted(str(p.relative_to(PREFIX)) for p in PREFIX.rglob("*") if not p.is_dir())
        desktop = configparser.ConfigParser(interpolation=None)
        desktop.optionxform = str
        desktop.read(PREFIX / DATADIR / "applications" / "velzor-quintaveo.desktop", encoding="utf-8")
        cls.entry = desktop["Desktop Entry"]
        cls.meta = ET.parse(PREFIX / DATADIR / "metainfo" / "example.velzor.quintaveo.metainfo.xml").getroot()

    def test_exactly_the_expected_files(self):
        # The program reads no files at run time, so anything beyond these is
        # something that should not be shipped.
        self.assertEqual(self.files, sorted(EXPECTED))

    def test_executable_is_a_runnable_program(self):
        exe = PREFIX / GAMESDIR / "VoQuintaveo"
        self.assertTrue(os.access(exe, os.X_OK), "not executable")
        self.assertEqual(exe.read_bytes()[:4], b"\x7fELF")

    def test_bitmap_icons_have_the_size_of_their_folder(self):
        for n in ICON_SIZES:
            with self.subTest(size=n):
                path = PREFIX / DATADIR / "icons" / "hicolor" / f"{n}x{n}" / "apps" / "velzor-quintaveo.png"
                self.assertEqual(png_decode.header(path.read_bytes())[:2], (n, n))

    def test_scalable_icon_is_svg(self):
        root = ET.parse(PREFIX / DATADIR / "icons/hicolor/scalable/apps/velzor-quintaveo.svg").getroot()
        self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
        self.assertIn("viewBox", root.attrib)

    def test_desktop_entry_points_at_installed_files(self):
        self.assertEqual(self.entry["Type"], "Application")
        self.assertEqual(self.entry["Name"], "Velzor Quintaveo")
        self.assertTrue((PREFIX / GAMESDIR / self.entry["Exec"].split()[0]).is_file(),
                        "Exec names a program that is not installed")
        icon = self.entry["Icon"]
        self.assertNotIn("/", icon, "a themed icon name, not a path")
        self.assertTrue((PREFIX / DATADIR / "icons/hicolor/scalable/apps" / f"{icon}.svg").is_file())
        self.assertEqual(self.entry["Categories"].split(";")[:2], ["Game", "LogicGame"])
        self.assertTrue(self.entry.get("Comment[pt]"), "Portuguese comment missing")

    def test_metainfo_matches_desktop_entry_and_files(self):
        cid = self.meta.findtext("id")
        self.assertEqual(f"{cid}.metainfo.xml", "example.velzor.quintaveo.metainfo.xml")
        self.assertEqual(self.meta.findtext("launchable[@type='desktop-id']"), "velzor-quintaveo.desktop")
        self.assertEqual(self.meta.findtext("name"), self.entry["Name"])
        self.assertTrue((PREFIX / GAMESDIR / self.meta.findtext("provides/binary")).is_file())
        self.assertEqual(self.meta.find("content_rating").get("type"), "oars-1.1")
        release = self.meta.find("releases/release")
        self.assertEqual((release.get("version"), release.get("date")), (VERSION, "2026-12-13"))
        for url in self.meta.iter("url"):
            self.assertTrue(url.text.startswith("https://velzor.example/"), url.text)

    @unittest.skipIf(APPSTREAMCLI is None, "appstreamcli not given")
    def test_appstream_accepts_the_installed_tree(self):
        run = subprocess.run([APPSTREAMCLI, "validate-tree", "--no-net", str(PREFIX)],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
