#!/usr/bin/python3
"""The whole-program checks' module without a player: translation lookup over split sources,
the capture's level and tone, pictures kept as PNG, the colour bars and log lines."""

import math
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zebe2e  # noqa: E402

TS = """<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="{language}">
{contexts}
</TS>
"""


def ts_file(path, language, contexts):
    """contexts: {context: [(source, translation), ...]}"""
    body = "".join(
        f"<context><name>{name}</name>" +
        "".join(f"<message><source>{s}</source><translation>{t}</translation></message>" for s, t in rows) +
        "</context>" for name, rows in contexts.items())
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(TS.format(language=language, contexts=body))


def folder(test):
    """A temporary folder that goes when the test ends."""
    made = tempfile.TemporaryDirectory(prefix="zebe2e-test-")
    test.addCleanup(made.cleanup)
    return made.name


def write_wav(path, rate, channels, frames):
    """frames: one tuple of floats in [-1, 1] per frame. The capture's 44-byte header, sizes 0."""
    data = b"".join(struct.pack(f"<{channels}h", *(int(v * 32767) for v in frame)) for frame in frames)
    header = (b"RIFF" + struct.pack("<I", 0) + b"WAVEfmt " +
              struct.pack("<IHHIIHH", 16, 1, channels, rate, rate * channels * 2, channels * 2, 16) +
              b"data" + struct.pack("<I", 0))
    with open(path, "wb") as f:
        f.write(header + data)


class TranslationsTest(unittest.TestCase):
    def setUp(self):
        self.root = folder(self)
        translations = os.path.join(self.root, "resources/translations")
        ts_file(os.path.join(translations, "zebplayer_de.ts"), "de_DE", {
            "Other": [("Get started", "Anderswo")],
            "InitialView": [("Get started", "  Los geht's  ")],
        })
        ts_file(os.path.join(translations, "scan/scan_de.ts"), "de_DE", {
            "ScanPage": [("Channel search", "Sendersuche"), ("Empty", "")],
        })
        ts_file(os.path.join(translations, "scan/scan_en.ts"), "en_GB", {
            "ScanPage": [("Channel search", "Channel scan")],
        })
        ts_file(os.path.join(translations, "menus/deep/menu_de.ts"), "de_DE", {
            "MainMenu": [("Channel search", "Suche im Menü")],
        })

    def test_lookup(self):
        de = zebe2e.Translations(self.root, "de")
        en = zebe2e.Translations(self.root, "en")
        rows = [
            # (translations, source, context, expected)
            (de, "Get started", "InitialView", "Los geht's"),
            (de, "Get started", None, "Anderswo"),
            (de, "Channel search", "ScanPage", "Sendersuche"),
            (de, "Channel search", "MainMenu", "Suche im Menü"),
            (de, "Channel search", "Nowhere", "Suche im Menü"),
            (en, "Channel search", None, "Channel scan"),
        ]
        for texts, source, context, expected in rows:
            with self.subTest(source=source, context=context):
                self.assertEqual(texts.text(source, context), expected)

    def test_missing(self):
        de = zebe2e.Translations(self.root, "de")
        for source in ("Nothing like it", "Empty"):
            with self.subTest(source=source), self.assertRaises(SystemExit):
                de.text(source)
        with self.assertRaises(SystemExit):
            zebe2e.Translations(self.root, "cs")

    def test_counts(self):
        counted = """<context><name>{name}</name><message numerus="yes"><source> %n found</source><translation>
            <numerusform> %n Sender gefunden</numerusform><numerusform>%n Sender </numerusform>
            <numerusform></numerusform></translation></message></context>"""
        with open(os.path.join(self.root, "resources/translations/scan/count_cs.ts"), "w", encoding="utf-8") as f:
            f.write(TS.format(language="cs_CZ", contexts=counted.format(name="Other") + counted.format(name="Page")
                              .replace("Sender", "Kanál")))
        cs = zebe2e.Translations(self.root, "cs")
        rows = [
            # (source, count, context, expected)
            (" %n found", 2, "Page", {"2 Kanál gefunden", "2 Kanál"}),
            ("%n found", 0, None, {"0 Sender gefunden", "0 Sender"}),
        ]
        for source, count, context, expected in rows:
            with self.subTest(source=source, context=context):
                self.assertEqual(cs.counted(source, count, context), expected)
        with self.assertRaises(SystemExit):
            cs.counted("Nothing like it", 1)
        with self.assertRaises(SystemExit):
            cs.text(" %n found")
        self.assertIn("2 Sender gefunden",
                      zebe2e.Translations(os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                                                       os.pardir), "de").counted(" %n services found", 2,
                                                                                 "ManualSearchView"))

    def test_the_project_sources_hold_the_newcomer_texts(self):
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir)
        for language in ("de", "en", "cs", "sk"):
            texts = zebe2e.Translations(root, language)
            for source in ("Channel search", "Get started"):
                with self.subTest(language=language, source=source):
                    self.assertTrue(texts.text(source, "InitialView"))


class SoundTest(unittest.TestCase):
    RATE = 48000

    def tone(self, hz, seconds, amplitude=0.2, click=True):
        # The demo set's voice: a tone with a 4 ms 2 kHz click at every full second.
        frames = []
        for i in range(int(self.RATE * seconds)):
            t = i / self.RATE
            v = amplitude * math.sin(2 * math.pi * hz * t)
            if click and t % 1 < 0.004:
                v += 0.6 * math.sin(2 * math.pi * 2000 * t)
            frames.append((v, -v))
        return frames

    def test_level_and_tone(self):
        for hz in (440, 550, 990):
            with self.subTest(hz=hz):
                where = folder(self)
                write_wav(os.path.join(where, "a.wav"), self.RATE, 2, self.tone(hz, 1.5))
                dbfs, _ = zebe2e.last_second_dbfs(where)
                self.assertAlmostEqual(dbfs, 20 * math.log10(0.2 / math.sqrt(2)), delta=0.3)
                found, detail = zebe2e.strongest_tone(where)
                self.assertAlmostEqual(found, hz, delta=2.0, msg=detail)

    def test_short_or_missing_capture(self):
        where = folder(self)
        self.assertEqual(zebe2e.last_second_dbfs(where)[0], None)
        self.assertEqual(zebe2e.strongest_tone(where)[0], None)
        write_wav(os.path.join(where, "a.wav"), self.RATE, 2, self.tone(440, 0.1))
        self.assertEqual(zebe2e.last_second_dbfs(where)[0], None)
        self.assertEqual(zebe2e.strongest_tone(where)[0], None)


class PictureTest(unittest.TestCase):
    BARS = [(235, 235, 235), (235, 235, 16), (16, 235, 235), (16, 235, 16), (235, 16, 235), (235, 16, 16)]

    def picture(self, width=240, height=100, left=30, top=10, bars_width=180, bars_height=60):
        """Black, with six bars in the box (left, top, bars_width, bars_height)."""
        rgb = bytearray(width * height * 3)
        for y in range(top, top + bars_height):
            for x in range(left, left + bars_width):
                i = (y * width + x) * 3
                rgb[i:i + 3] = bytes(self.BARS[(x - left) * 6 // bars_width])
        return zebe2e.Shot(width, height, bytes(rgb))

    def test_bars(self):
        shot = self.picture()
        box = zebe2e.non_black_box(shot)
        # Sampled every second row and column: the box ends one short of the bars.
        self.assertEqual(box, (30, 10, 209, 69))
        self.assertEqual(zebe2e.bar_medians(shot.width, shot.rgb, box), self.BARS)
        self.assertIsNone(zebe2e.non_black_box(zebe2e.Shot(8, 8, bytes(8 * 8 * 3))))

    def test_crop_and_png(self):
        shot = self.picture()
        part = shot.crop((25, 5, 40, 20))
        self.assertEqual((part.width, part.height), (40, 20))
        self.assertEqual(part.pixel(0, 0), (0, 0, 0))
        self.assertEqual(part.pixel(5, 5), self.BARS[0])
        self.assertEqual(part.pixel(39, 19), shot.pixel(64, 24))
        with self.assertRaises(SystemExit):
            shot.crop((200, 0, 41, 10))
        # ImageMagick reads the PNG back to the same pixels.
        back = subprocess.run(["convert", "png:-", "-depth", "8", "rgb:-"], input=part.png(), check=True,
                              capture_output=True).stdout
        self.assertEqual(back, part.rgb)


class LogTest(unittest.TestCase):
    def test_lines_after_a_mark(self):
        where = folder(self)
        player = zebe2e.Player.__new__(zebe2e.Player)
        player.home = where
        player.log_path = os.path.join(where, "player.log")
        with open(player.log_path, "w") as f:
            f.write("chanage to channel:  \"Zeb Eins\"\nother\n")
        mark = player.mark()
        with open(player.log_path, "a") as f:
            f.write("chanage to channel:  \"Zeb Eins HD\"\n")
        services = {"Zeb Eins": None, "Zeb Eins HD": None}
        self.assertEqual(player.playing_service(services), "Zeb Eins")
        self.assertEqual(player.playing_service(services, since=mark), "Zeb Eins HD")
        self.assertEqual(player.line("other"), "other")
        self.assertIsNone(player.line("other", since=mark))
        self.assertIsNone(player.wait_for_line("never", 0.3))
        self.assertIn("HD", player.wait_for_line(re.compile(r"HD\"$"), 1))
        self.assertEqual(player.trace_text(), "")


if __name__ == "__main__":
    unittest.main()
