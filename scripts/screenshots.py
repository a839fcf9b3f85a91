#!/usr/bin/python3
"""The manual's pictures, made by the program itself.

    screenshots.py --program build-ci/morventa --out docs/images [--work DIR]

Starts the program under its own Xvfb with openbox (the end-to-end tests' session), drives it
with real input (xdotool clicks and keys) from the start window to a saved lesson, and writes a
small palette PNG of each state the manual shows into --out. Fails, naming the picture, when a
window or a dialog does not come or a picture comes out missing, empty or of one colour.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

import layout  # noqa: E402
from run_e2e import FORM3_TITLE, ConstructionBar, Morventa, open_form2  # noqa: E402
from session import (  # noqa: E402
    PATIENCE, SCREEN_HEIGHT, SCREEN_WIDTH, Failure, Session, check, drive, say, wait_for)

LOCALE = "it_IT.UTF-8"
# The pictures the manual shows, in the order they are made.
PICTURES = ("avvio", "calibrazione", "segmenti", "piano", "menu", "esporta", "stampa",
            "lezione-inizio", "lezione-meta", "lezione-fine", "recupero")
# Palette entries of a picture: enough for the window colours, the fourteen curve colours and
# the smoothed edges of the text.
COLOURS = 64


class Pictures:
    """Screen shots cut to a window and written as palette PNGs."""

    def __init__(self, session, out, work):
        self.s = session
        self.out = out
        self.work = work
        self.made = []

    def frame(self, window):
        """The window with its title bar and border: the client area grown by the frame's
        extents, kept within the screen."""
        left, top, width, height = self.s.geometry(window)
        extents = self.s.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"],
                             check_status=False)
        if "=" in extents:
            e_left, e_right, e_top, e_bottom = (int(v) for v in extents.split("=")[1].split(","))
        else:
            e_left = e_right = e_top = e_bottom = 0
        x0, y0 = max(0, left - e_left), max(0, top - e_top)
        x1 = min(SCREEN_WIDTH, left + width + e_right)
        y1 = min(SCREEN_HEIGHT, top + height + e_bottom)
        return x0, y0, x1 - x0, y1 - y0

    def take(self, name, area=None, source=None, scale=None, border=False):
        """Writes NAME.png from the screen (cut to area: left, top, width, height) or from the
        given image file."""
        check(name in PICTURES, f"{name} is not one of the manual's pictures")
        raw = os.path.join(self.work, name + "-raw.png")
        if source is None:
            self.s.run(["import", "-window", "root", raw], timeout=20)
        else:
            shutil.copyfile(source, raw)
        target = os.path.join(self.out, name + ".png")
        command = ["convert", raw]
        if area is not None:
            left, top, width, height = area
            command += ["-crop", f"{width}x{height}+{left}+{top}", "+repage"]
        if scale is not None:
            command += ["-resize", scale]
        if border:
            command += ["-bordercolor", "#808080", "-border", "1"]
        # No dithering: flat areas stay flat, which keeps the files small.
        command += ["+dither", "-colors", str(COLOURS), "-strip",
                    "-define", "png:compression-level=9", "PNG8:" + target]
        self.s.run(command, timeout=60)
        self.verify(name, target)
        self.made.append(name)
        say(f"{name}.png")

    def verify(self, name, path):
        check(os.path.exists(path) and os.path.getsize(path) > 0, f"{name}.png was not written")
        stats = self.s.run(["identify", "-format", "%w %h %k %[fx:standard_deviation]", path])
        width, height, colours, deviation = stats.split()
        check(int(width) >= 100 and int(height) >= 100, f"{name}.png is only {width} x {height}")
        check(int(colours) >= 4 and float(deviation) > 0.02,
              f"{name}.png is of one colour ({colours} colours, deviation {deviation})")


def changed_area(before, after):
    """The smallest rectangle holding every pixel that differs between two screen shots, or
    None."""
    rows = [y for y in range(before.height) if before.row(y) != after.row(y)]
    if not rows:
        return None
    x0, x1 = before.width, 0
    for y in rows:
        a, b = before.row(y), after.row(y)
        first = next(i for i in range(len(a)) if a[i] != b[i]) // 3
        last = next(i for i in range(len(a) - 1, -1, -1) if a[i] != b[i]) // 3
        x0, x1 = min(x0, first), max(x1, last)
    return x0, rows[0], x1 - x0 + 1, rows[-1] - rows[0] + 1


def plot_family(m):
    """A family of curve sets on the plot: the first set that the plot draws when it opens, the
    same with chords, and the segments swung by the increments t1 and t2, the last ones left in
    their boxes."""
    m.click("Form4", layout.FORM4, "Command4")
    for t1, t2 in (("1", "0"), ("0", "1"), ("2", "0,5")):
        m.type_into("Form4", layout.FORM4, "Text1", t1)
        m.type_into("Form4", layout.FORM4, "Text2", t2)
        m.click("Form4", layout.FORM4, "Command5")
    # The focus stays on the button, where no cursor blinks; the drawing settles.
    time.sleep(1.0)


def reset_inputs(m):
    """The increments back to 0, and the focus off the text boxes."""
    m.type_into("Form4", layout.FORM4, "Text1", "0")
    m.type_into("Form4", layout.FORM4, "Text2", "0")
    m.s.key("shift+Tab")


def walk(m, pictures, work, home):
    s = m.s
    screen = (0, 0, SCREEN_WIDTH, SCREEN_HEIGHT)

    # The start window.
    s.wait_accessible()
    m.wait_shown("Form1", maximised=False)
    time.sleep(0.5)
    pictures.take("avvio", pictures.frame(s.window("Form1")))

    # The calibration, the bar moved nine steps to the right: a factor of 0,71.
    m.click("Form1", layout.FORM1, "Command1")
    m.wait_shown("Form2", maximised=True)
    s.key(*["Right"] * 9)
    m.expect_text("Form2", layout.FORM2, "Text1", "0,71")
    time.sleep(0.5)
    pictures.take("calibrazione", screen)

    # The segments, with their start values.
    m.click("Form2", layout.FORM2, "Command1")
    m.wait_shown(FORM3_TITLE, maximised=True)
    m.expect_text(FORM3_TITLE, layout.FORM3, "Text1", "86")
    time.sleep(0.5)
    pictures.take("segmenti", screen)

    # The plot, which draws its first set as it opens, and a family of sets.
    m.click(FORM3_TITLE, layout.FORM3, "Command2")
    m.wait_shown("Form4", maximised=True)
    time.sleep(0.5)
    plot_family(m)
    pictures.take("piano", screen)

    # The context menu, opened by a right click on the plot beside the controls and below the
    # curves, which it would cover otherwise.
    left, top, width, height = m.client("Form4")
    before = s.screenshot()
    s.run(["xdotool", "mousemove", str(left + width // 2 - 120), str(top + height * 3 // 5),
           "click", "3"])
    wait_for(lambda: changed_area(before, s.screenshot()), PATIENCE, "the plot's context menu")
    time.sleep(0.5)
    mx, my, mw, mh = changed_area(before, s.screenshot())
    pictures.take("menu", (max(0, mx - 160), max(0, my - 260), mw + 320, mh + 300))
    s.key("Escape")
    time.sleep(0.5)
    reset_inputs(m)

    # The export dialog, with the caption ticked.
    s.key("ctrl+e")
    s.wait_active("Esporta figura")
    time.sleep(0.3)
    s.key("alt+c")
    time.sleep(0.8)
    pictures.take("esporta", pictures.frame(s.window("Esporta figura")))
    s.key("Escape")
    s.wait_active("Form4")

    # The printed page: printed to a PDF file through Qt's print dialog, then rendered.
    printed = os.path.join(work, "stampa.pdf")
    if os.path.exists(printed):
        os.remove(printed)
    s.key("ctrl+p")
    s.wait_active("Opzioni di stampa")
    s.key("Return")
    s.wait_active("Stampa figura")
    print_to_file(m, printed)
    wait_for(lambda: os.path.exists(printed) and os.path.getsize(printed) > 0, PATIENCE,
             "the printed PDF")
    s.wait_active("Form4")
    page = os.path.join(work, "stampa-page")
    s.run(["pdftoppm", "-png", "-r", "60", "-singlefile", printed, page], timeout=60)
    pictures.take("stampa", source=page + ".png", border=True)

    # The lesson: one fresh set with chords, played; paused at the start, half-way and the end.
    m.click("Form4", layout.FORM4, "Command2")
    m.click("Form4", layout.FORM4, "Command4")
    time.sleep(0.5)
    s.key("shift+Tab")
    bar = ConstructionBar(m)
    s.key("F5")
    wait_for(bar.shown, PATIENCE, "the construction's bar after F5")
    s.key("space")
    time.sleep(0.3)
    for keys, step, name in ((("Home", "Next", "Next", "Next"), 30, "lezione-inizio"),
                             (("Next",) * 6, 90, "lezione-meta"),
                             (("End",), 180, "lezione-fine")):
        s.key(*keys)
        bar.expect_step(step, name)
        time.sleep(0.5)
        pictures.take(name, screen)
    s.key("Escape")
    wait_for(lambda: not bar.shown(), PATIENCE, "the construction to close")

    # Saved as a lesson, in the folder the dialog opens on (the home folder); Qt's own dialog
    # needs no picture.
    saved = os.path.join(home, "lezione")
    s.key("ctrl+s")
    s.wait_active("Salva costruzione")
    s.key("ctrl+a")
    s.type("lezione")
    s.key("Return")
    s.wait_active("Form4")
    wait_for(lambda: os.path.exists(saved + ".morventa"), PATIENCE, "the saved lesson")

    # Work not saved: one set more, then ESCI, which keeps it; the next run offers it on a bar
    # over the plot's foot.
    m.click("Form4", layout.FORM4, "Command5")
    time.sleep(0.5)
    m.click("Form4", layout.FORM4, "Command3")
    m.expect_exit()
    kept = os.path.join(home, ".local", "state", "MORVENTA", "recovery.morventa")
    check(os.path.exists(kept), f"ESCI with work not saved left no {kept}")
    s.start_again()
    open_form2(m)
    s.key(*["Right"] * 9)
    m.expect_text("Form2", layout.FORM2, "Text1", "0,71")
    m.click("Form2", layout.FORM2, "Command1")
    m.wait_shown(FORM3_TITLE, maximised=True)
    m.click(FORM3_TITLE, layout.FORM3, "Command2")
    m.wait_shown("Form4", maximised=True)
    offer = wait_for(lambda: [n for n in s.accessible_tree() if n["window"] == "Form4"
                              and n["role"] == "push button" and n["name"] == "Riapri"
                              and n["showing"]] or None,
                     PATIENCE, "the bar that offers the work not saved")
    time.sleep(0.5)
    pictures.take("recupero", screen)
    x, y, width, height = offer[0]["extents"]
    s.click(x + width // 2, y + height // 2)
    wait_for(lambda: not [n for n in s.accessible_tree() if n["name"] == "Riapri"
                          and n["role"] == "push button" and n["showing"]],
             PATIENCE, "the bar to go after Riapri")
    m.click("Form4", layout.FORM4, "Command3")
    m.expect_exit()
    missing = [name for name in PICTURES if name not in pictures.made]
    check(not missing, f"pictures not made: {', '.join(missing)}")


def print_to_file(m, path):
    """In Qt's print dialog: the PDF printer, the output file typed, then Stampa."""
    s = m.s

    def nodes():
        return [n for n in s.accessible_tree() if n["window"] == "Stampa figura" and n["showing"]]

    printers = wait_for(lambda: [n for n in nodes() if n["role"] == "combo box"] or None,
                        PATIENCE, "the print dialog's printers")
    check(printers, "the print dialog shows no printer")
    texts = [n for n in nodes() if n["role"] == "text"]
    check(texts, "the print dialog offers no output file (no PDF printer?)")
    x, y, width, height = texts[0]["extents"]
    s.click(x + width // 2, y + height // 2)
    s.key("ctrl+a")
    s.type(path)
    # Not Return: the file name's completer may hold it.
    time.sleep(0.5)
    buttons = [n for n in nodes() if n["role"] == "push button" and n["name"] == "Stampa"]
    check(len(buttons) == 1, f"{len(buttons)} buttons named Stampa in the print dialog")
    x, y, width, height = buttons[0]["extents"]
    s.click(x + width // 2, y + height // 2)


def pictures_referenced():
    """The names of the pictures under docs/images/ that the README and the documents show."""
    root = os.path.join(HERE, "..")
    documents = [os.path.join(root, "README.md")]
    docs = os.path.join(root, "docs")
    documents += [os.path.join(docs, name) for name in os.listdir(docs) if name.endswith(".md")]
    names = set()
    for document in documents:
        with open(document, encoding="utf-8") as file:
            names.update(re.findall(r"images/([A-Za-z0-9_-]+)\.png", file.read()))
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the morventa executable")
    parser.add_argument("--out", required=True, help="folder for the pictures")
    parser.add_argument("--work", help="folder for the raw screen shots and the saved files")
    parser.add_argument("--timeout", type=int, default=240, help="seconds for the whole run")
    args = parser.parse_args()

    unknown = pictures_referenced() - set(PICTURES)
    if unknown:
        print(f"FAIL screenshots: the documents show pictures this script does not make: "
              f"{', '.join(sorted(unknown))}", file=sys.stderr)
        return 1
    os.makedirs(args.out, exist_ok=True)
    work = args.work or tempfile.mkdtemp(prefix="morventa-pictures-")
    os.makedirs(work, exist_ok=True)
    # The program's settings and recovered work go to folders of this run, not the user's.
    # A fresh one each run: a lesson saved by an earlier run would make the save dialog ask.
    home = os.path.join(work, "home")
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    session = Session(args.program, LOCALE, work, "screenshots")
    session.program_env = {"HOME": home, "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
                           "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                           "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                           "XDG_STATE_HOME": os.path.join(home, ".local", "state")}

    def play(s):
        walk(Morventa(s), Pictures(s, args.out, work), work, home)

    status = drive("screenshots", session, play, args.timeout)
    committed = os.path.join(HERE, "..", "docs", "images")
    absent = [name for name in sorted(pictures_referenced())
              if not os.path.exists(os.path.join(committed, name + ".png"))]
    if absent:
        print(f"FAIL screenshots: not in docs/images (bash scripts/screenshots.sh makes them): "
              f"{', '.join(absent)}", file=sys.stderr)
        status = 1
    if args.work is None and status == 0:
        shutil.rmtree(work, ignore_errors=True)
    return status


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as failure:
        print(f"FAIL screenshots: {failure}", file=sys.stderr)
        sys.exit(1)
