#!/usr/bin/python3
"""End-to-end scenarios of MORVENTA on a real X server with a real window manager.

    run_e2e.py --program build/morventa --plot-calls build/tests/support/morventa_plot_calls \
        --scenario full_sequence [--artifacts DIR]

Each scenario starts its own Xvfb, openbox, session bus and program, drives the program only from
outside (mouse clicks at the controls' places, typed text, key presses), reads it back from
outside (window titles and geometry, message boxes and text boxes through AT-SPI, screenshots),
and stops everything again, also when a check fails. Exit status 0 when every check held.
"""

import argparse
import copy
import math
import os
import signal
import subprocess
import sys
import time

# Run from the source tree: leave no byte-code behind in it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import layout  # noqa: E402
import plot_pixels  # noqa: E402
from session import (  # noqa: E402
    PATIENCE, SCREEN_HEIGHT, SCREEN_WIDTH, Failure, Screenshot, Session, check, drive, say,
    wait_for)

FORM3_TITLE = " "
BOX_TITLE = "MORVENTA"
START_TEXTS = {"Text1": "86", "Text2": "55", "Text3": "112", "Text4": "-27"}
START_VALUES = (86.0, 55.0, 112.0, -27.0)
WHITE = (255, 255, 255)
RED = (255, 0, 0)


class Morventa:
    """The running program as a user meets it."""

    def __init__(self, session):
        self.s = session

    # -- windows --------------------------------------------------------------------------------

    def client(self, title):
        return self.s.geometry(self.s.window(title))

    def origin(self, title):
        left, top, _, _ = self.client(title)
        return left, top

    def place(self, title, table, name):
        return layout.place(table, name, self.origin(title))

    def click(self, title, table, name):
        x, y = self.place(title, table, name).centre
        self.s.click(x, y)

    def wait_shown(self, title, maximised):
        """Waits until the window is active and, if it opens maximised, fills the screen."""
        self.s.wait_active(title)
        window = self.s.window(title)
        if maximised:
            self.s.wait_geometry(
                window,
                lambda g: g[2] == SCREEN_WIDTH and g[1] + g[3] == SCREEN_HEIGHT and g[1] < 40,
                10, f"{title!r} to be maximised")
        return self.s.geometry(window)

    def assert_absent(self, title):
        check(not self.s.windows_named(title), f"a window titled {title!r} is open")

    # -- controls -------------------------------------------------------------------------------

    def texts(self, title):
        """(extents, text) of every text box of the window."""
        return [(node["extents"], node["text"]) for node in self.s.accessible_tree()
                if node["window"] == title and node["role"] == "text" and node["depth"] >= 2]

    def text(self, title, table, name):
        place = self.place(title, table, name)
        x, y = place.centre
        found = [text for extents, text in self.texts(title)
                 if extents and extents[0] <= x < extents[0] + extents[2]
                 and extents[1] <= y < extents[1] + extents[3]]
        check(len(found) == 1, f"{len(found)} text boxes of {title!r} at {name}'s place {place}")
        return found[0]

    def expect_text(self, title, table, name, expected, timeout=PATIENCE):
        wait_for(lambda: self.text(title, table, name) == expected, timeout,
                 lambda: f"{name} of {title!r} to read {expected!r} "
                         f"(it reads {self.text(title, table, name)!r})", interval=0.2)

    def type_into(self, title, table, name, text):
        """Types the text over the box's text and checks that the box took it as typed."""
        # xdotool's remapped keys for characters off the keyboard get lost at times: such a text
        # is typed again while the box shows something else a few seconds on.
        tries = 1 if all(ord(c) < 128 for c in text) else 3
        for attempt in range(1, tries + 1):
            self.s.replace_text(self.place(title, table, name), text)
            try:
                self.expect_text(title, table, name, text,
                                 timeout=PATIENCE if attempt == tries else 3)
                return
            except Failure:
                if attempt == tries:
                    raise

    def box_colour(self, title, table, name):
        """The colour inside the text box, near its right edge where no text lies."""
        place = self.place(title, table, name)
        return self.s.screenshot().pixel(place.right - 5, place.top + place.height // 2)

    def expect_box_colour(self, title, table, name, colour, timeout=PATIENCE):
        wait_for(lambda: self.box_colour(title, table, name) == colour, timeout,
                 lambda: f"{name} of {title!r} to be {colour} "
                         f"(it is {self.box_colour(title, table, name)})")

    # -- message boxes --------------------------------------------------------------------------

    def expect_message(self, text, timeout=PATIENCE):
        """Waits for the message box, checks its caption and text, and presses OK with Enter;
        returns when the box closed, for expect_no_message."""
        self.s.wait_active(BOX_TITLE, timeout)
        box = self.s.window(BOX_TITLE)

        def labels():
            tree = self.s.accessible_tree()
            # A label names itself by its text.
            return [n["text"] or n["name"] for n in tree
                    if n["window"] == BOX_TITLE and n["role"] == "label"
                    and (n["text"] or n["name"])]

        seen = wait_for(labels, PATIENCE, "the message box's text on the accessibility bus", 0.2)
        check(seen == [text], f"message box says {seen!r}, expected {[text]!r}")
        self.expect_over_its_window(box)
        self.s.key("Return")
        wait_for(lambda: box not in self.s.windows_named(BOX_TITLE), PATIENCE,
                 "the message box to close")
        return time.monotonic()

    def expect_over_its_window(self, box):
        """The box belongs to a window of the program, and the window manager shows it over the
        middle of that window."""
        owner = self.s.transient_for(box)
        titles = ("Form1", "Form2", FORM3_TITLE, "Form4")
        check(owner is not None and owner in {w for t in titles for w in self.s.windows_named(t)},
              f"the message box belongs to no window of the program (transient for {owner})")
        left, top, width, height = self.s.geometry(owner)
        box_left, box_top, box_width, box_height = self.s.geometry(box)
        dx = box_left + box_width / 2 - (left + width / 2)
        dy = box_top + box_height / 2 - (top + height / 2)
        check(abs(dx) <= width / 4 and abs(dy) <= height / 4,
              f"the message box at {(box_left, box_top, box_width, box_height)} is not over the "
              f"middle of its window at {(left, top, width, height)}")

    def expect_no_message(self, within=0.6, since=None):
        """No message box opens within `within` seconds from now, or from `since` (when the last
        box closed). A box stays open until OK is pressed, so checks made since then count
        towards that time, and a box opened meanwhile is still seen here."""
        deadline = (time.monotonic() if since is None else since) + within
        while True:
            check(not self.s.windows_named(BOX_TITLE), "an unexpected message box is open")
            if time.monotonic() >= deadline:
                return
            time.sleep(0.05)

    # -- the plot -------------------------------------------------------------------------------

    def expect_plot(self, plot, title="Form4", timeout=PATIENCE, settle=0.0, what="the plot"):
        """Waits until the plot window's client area shows exactly what the construction draws."""
        left, top, width, height = self.client(title)
        check((width, height) == (plot.width, plot.height),
              f"plot client size {width}x{height}, expected {plot.width}x{plot.height}")
        masked = layout.top_level_places(layout.FORM4, (left, top))
        mismatches = None
        shot = None
        deadline = time.monotonic() + timeout
        while True:
            shot = self.s.screenshot()
            background = self.background(shot, (left, top, width, height))
            mismatches = plot_pixels.compare(shot, (left, top), plot, masked, background)
            if not mismatches:
                break
            if time.monotonic() > deadline:
                sample = ", ".join(f"({x},{y}) seen {seen} expected {exp}"
                                   for x, y, seen, exp in mismatches[:8])
                raise Failure(f"{what}: {len(mismatches)} pixels differ from the construction; "
                              f"first: {sample}")
            time.sleep(0.15)
        if settle:
            time.sleep(settle)
            again = plot_pixels.compare(self.s.screenshot(), (left, top), plot, masked, background)
            check(not again, f"{what}: {len(again)} pixels changed after the plot had settled "
                  f"(an extra drawing?)")
        self.assert_visible_dots(shot, plot, (left, top), masked)
        return shot

    def expect_set(self, plot, origin, timeout=PATIENCE, settle=0.0, what="the set"):
        """Waits until the pixels that only the plot's sets touch show their colours: for a
        window whose canvas also keeps what was drawn at another size."""
        left, top = origin
        masked = layout.top_level_places(layout.FORM4, origin)
        only = [((x, y), colours) for (x, y), colours in plot.allowed_colours().items()
                if len(colours) == 1 and not any(p.contains(left + x, top + y) for p in masked)]

        def wrong(shot):
            return [(x, y) for (x, y), colours in only
                    if shot.pixel(left + x, top + y) not in colours]

        deadline = time.monotonic() + timeout
        while True:
            shot = self.s.screenshot()
            bad = wrong(shot)
            if not bad or time.monotonic() > deadline:
                break
            time.sleep(0.15)
        check(not bad, f"{what}: {len(bad)} pixels are not where the construction puts them, "
              f"e.g. {bad[:5]}")
        if settle:
            time.sleep(settle)
            shot = self.s.screenshot()
            bad = wrong(shot)
            check(not bad, f"{what}: {len(bad)} pixels changed after it had settled "
                  f"(an extra drawing?), e.g. {bad[:5]}")
        Morventa.assert_visible_dots(shot, plot, origin, masked)

    @staticmethod
    def background(shot, client):
        left, top, width, height = client
        return shot.pixel(left + width - 2, top + height - 2)

    @staticmethod
    def assert_visible_dots(shot, plot, origin, masked):
        """Guards the comparison against being empty: the last set's dots are on the screen."""
        ox, oy = origin
        colour = plot.miocolor
        visible = [op for op in plot.dots(colour)
                   if not any(m.contains(ox + op[1], oy + op[2]) for m in masked)
                   and 0 <= op[1] < plot.width and 0 <= op[2] < plot.height]
        check(len(visible) >= 20, f"only {len(visible)} dots of colour {colour} are visible")
        showing = sum(shot.pixel(ox + op[1], oy + op[2]) == plot_pixels.PALETTE[colour]
                      for op in visible)
        check(showing > 0, f"no dot of colour {colour} shows on the screen")

    def expect_chords(self, shot, plot, origin, colour):
        ox, oy = origin
        chords = plot.lines(colour=colour, pen=1)
        check(chords, "the construction draws no chords")
        rgb = plot_pixels.PALETTE[colour]
        for number, (_, ax, ay, bx, by, _, pen) in enumerate(chords, 1):
            band = list(plot_pixels.line_band(ax, ay, bx, by, pen, plot.width, plot.height))
            on = sum(shot.pixel(ox + x, oy + y) == rgb for x, y in band)
            length = max(abs(bx - ax), abs(by - ay))
            check(on >= 0.3 * length,
                  f"chord {number} from ({ax:.0f},{ay:.0f}) to ({bx:.0f},{by:.0f}) shows "
                  f"{on} pixels of its colour over a length of {length:.0f}")

    # -- the whole program ----------------------------------------------------------------------

    def expect_exit(self, timeout=PATIENCE):
        try:
            status = self.s.app.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program was still running {timeout} s after ESCI") from None
        check(status == 0, f"the program ended with status {status}")
        for title in ("Form1", "Form2", FORM3_TITLE, "Form4"):
            self.assert_absent(title)


# -- steps shared by the scenarios ---------------------------------------------------------------


def open_form2(m):
    m.s.wait_accessible()
    left, top, width, height = m.wait_shown("Form1", maximised=False)
    check(width == layout.px(11670) and height == layout.px(7305),
          f"Form1's client area is {width}x{height}")
    m.click("Form1", layout.FORM1, "Command1")
    m.wait_shown("Form2", maximised=True)


def factor_text(locale_name, value):
    text = f"{value:.2f}".rstrip("0")
    return text.replace(".", ",") if locale_name.startswith("it_") else text


def open_form3_by_keys(m, locale_name):
    """Form1 -> Form2, the bar moved from 1 to 10 with the arrow key, -> Form3."""
    open_form2(m)
    m.s.key(*["Right"] * 9)
    m.expect_text("Form2", layout.FORM2, "Text1", factor_text(locale_name, 0.71))
    m.click("Form2", layout.FORM2, "Command1")
    m.wait_shown(FORM3_TITLE, maximised=True)


def form4_plot(m, values=START_VALUES, inputs=(0.0, 0.0, 0.0, 0.0), incr=0.71):
    _, _, width, height = m.wait_shown("Form4", maximised=True)
    plot = plot_pixels.Plot(width, height, incr)
    plot.activate(values, inputs)
    return plot


# -- scenarios -----------------------------------------------------------------------------------


def scenario_full_sequence(m, locale_name):
    open_form2(m)
    say("Form1's AVANTI opens Form2 maximised")
    m.expect_text("Form2", layout.FORM2, "Text1", "0,51")

    m.click("Form2", layout.FORM2, "Command1")
    m.expect_message("Impostare la risoluzione SCHERMO")
    m.s.wait_active("Form2")
    m.assert_absent(FORM3_TITLE)
    say("OK - continua at 0,51 is refused with its message")

    bar = m.place("Form2", layout.FORM2, "HScroll1")
    middle = bar.top + bar.height // 2
    m.s.click(bar.right - bar.height // 2, middle)
    m.expect_text("Form2", layout.FORM2, "Text1", "0,55")
    m.s.click(bar.left + bar.height // 2, middle)
    m.expect_text("Form2", layout.FORM2, "Text1", "0,53")
    m.click("Form2", layout.FORM2, "Command1")
    m.expect_message("Impostare la risoluzione SCHERMO")
    m.assert_absent(FORM3_TITLE)
    say("clicks on the bar's arrows step it to 2 and back to 1: 0,53 is still refused")

    # Back from OK - continua to the bar in keyboard order, then the arrow key.
    m.s.key("shift+Tab", "shift+Tab")
    m.s.key("Right")
    m.expect_text("Form2", layout.FORM2, "Text1", "0,55")
    m.s.key(*["Right"] * 8)
    m.expect_text("Form2", layout.FORM2, "Text1", "0,71")
    say("the Right key moves the bar one step a press, to 0,71 at 10")

    m.click("Form2", layout.FORM2, "Command1")
    m.wait_shown(FORM3_TITLE, maximised=True)
    for name, text in START_TEXTS.items():
        m.expect_text(FORM3_TITLE, layout.FORM3, name, text)
        m.expect_box_colour(FORM3_TITLE, layout.FORM3, name, WHITE)
    say("Form3 opens maximised with the start values on white")

    m.type_into(FORM3_TITLE, layout.FORM3, "Text2", "abc")
    m.click(FORM3_TITLE, layout.FORM3, "Command2")
    closed = m.expect_message("VALb non \u00e8 un numero")
    m.expect_text(FORM3_TITLE, layout.FORM3, "Text2", "")
    m.expect_box_colour(FORM3_TITLE, layout.FORM3, "Text2", RED)
    for name in ("Text1", "Text3", "Text4"):
        m.expect_text(FORM3_TITLE, layout.FORM3, name, START_TEXTS[name])
        m.expect_box_colour(FORM3_TITLE, layout.FORM3, name, WHITE)
    m.expect_no_message(since=closed)
    m.assert_absent("Form4")
    say("letters in Text2: its message, Text2 emptied and red after the box closed, no Form4")

    m.type_into(FORM3_TITLE, layout.FORM3, "Text2", "55")
    m.click(FORM3_TITLE, layout.FORM3, "Command2")
    plot = form4_plot(m)
    m.expect_plot(plot, what="Form4's first curve set")
    check(plot.miocolor == 1, "the recorded construction: the first set is in colour 1")
    say(f"Form4's first curve set lies at the computed pixels for {plot.width}x{plot.height} "
        f"and factor 0.71")

    m.click("Form4", layout.FORM4, "Command5")
    plot.calcola(START_VALUES, (0, 0, 0, 0), chords=False)
    m.expect_plot(plot, what="the set after TRACCIA LE CURVE")
    say("TRACCIA LE CURVE draws the set again in the next colour")

    m.click("Form4", layout.FORM4, "Command4")
    plot.calcola(START_VALUES, (0, 0, 0, 0), chords=True)
    check(len(plot.lines(pen=1)) == 36,
          "the recorded construction: 36 chords with every point inside")
    shot = m.expect_plot(plot, what="the set with chords")
    m.expect_chords(shot, plot, m.origin("Form4"), colour=4)
    say("the chords button draws 36 chords one colour above the set's dots")

    m.type_into("Form4", layout.FORM4, "Text4", "40")
    m.click("Form4", layout.FORM4, "Command5")
    moved = (0.0, 0.0, 0.0, 40.0)
    plot.calcola(START_VALUES, moved, chords=False)
    m.expect_plot(plot, what="the set with AB starting at (0, 40)")
    say("a set with AB starting at (0, 40) joins the others")

    m.click("Form4", layout.FORM4, "Command2")
    plot.clear(START_VALUES, moved)
    m.expect_plot(plot, settle=0.5, what="the plot after Cancella")
    say("Cancella leaves the axes and one fresh set in the next colour")

    m.click("Form4", layout.FORM4, "Command1")
    m.s.wait_active(FORM3_TITLE)
    for name, text in START_TEXTS.items():
        m.expect_text(FORM3_TITLE, layout.FORM3, name, text)
        m.expect_box_colour(FORM3_TITLE, layout.FORM3, name, WHITE)
    say("RIPRENDI i dati shows Form3 with the texts kept, all boxes white again")

    m.click(FORM3_TITLE, layout.FORM3, "Command2")
    m.s.wait_active("Form4")
    plot.activate(START_VALUES, moved)
    m.expect_plot(plot, settle=0.5, what="the plot after coming back")
    m.expect_text("Form4", layout.FORM4, "Text4", "40")
    say("AVANTI again: the axes and one more set in the next colour, the plot inputs kept")

    m.click("Form4", layout.FORM4, "Command3")
    m.expect_exit()
    say("ESCI ends the program at once with status 0")


def scenario_activation(m, locale_name):
    open_form3_by_keys(m, locale_name)
    m.type_into(FORM3_TITLE, layout.FORM3, "Text1", "x")
    m.click(FORM3_TITLE, layout.FORM3, "Command2")
    m.expect_message("VALa non \u00e8 un numero")
    m.s.wait_active(FORM3_TITLE)
    time.sleep(0.3)
    m.expect_box_colour(FORM3_TITLE, layout.FORM3, "Text1", RED)
    say("closing a message box on Form3 does not activate it: Text1 stays red")
    m.type_into(FORM3_TITLE, layout.FORM3, "Text1", "86")
    m.click(FORM3_TITLE, layout.FORM3, "Command2")
    plot = form4_plot(m)
    m.expect_plot(plot, what="Form4's first curve set")

    m.type_into("Form4", layout.FORM4, "Text1", "x")
    m.click("Form4", layout.FORM4, "Command5")
    closed = m.expect_message("Incremento OA non \u00e8 un numero")
    m.expect_text("Form4", layout.FORM4, "Text1", "0")
    plot.calcola(START_VALUES, (0, 0, 0, 0), chords=False)
    m.expect_plot(plot, settle=0.6, what="the plot after the message box closed")
    m.expect_no_message(since=closed)
    say("closing a message box on Form4 adds no curve set")

    left, top, width, height = m.client("Form4")
    before = m.s.screenshot().region(left, top, width, height)
    cover = subprocess.Popen(["xmessage", "-geometry", "520x420+620+300", "copertura"],
                             env=m.s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             start_new_session=True)
    try:
        m.s.window("xmessage")
        wait_for(lambda: m.s.screenshot().region(left, top, width, height) != before, PATIENCE,
                 "the other window to cover the plot")
    finally:
        cover.terminate()
        cover.wait(timeout=5)
    wait_for(lambda: not m.s.windows_named("xmessage"), PATIENCE, "the other window to go away")
    wait_for(lambda: m.s.screenshot().region(left, top, width, height) == before, PATIENCE,
             "the uncovered plot to show every pixel it showed before")
    time.sleep(0.6)
    check(m.s.screenshot().region(left, top, width, height) == before,
          "the plot changed after it was uncovered")
    say("covering the plot with another program's window and uncovering it loses nothing")

    # Restore Form4 (double click on its title bar) and move it aside, so Form3 shows behind it.
    form4 = m.s.window("Form4")
    m.s.click(SCREEN_WIDTH // 2, top // 2, repeat=2)
    m.s.wait_geometry(form4, lambda g: g[2] < SCREEN_WIDTH, PATIENCE, "Form4 to be restored")
    m.s.run(["xdotool", "windowmove", str(form4), "560", "560"])
    m.s.wait_geometry(form4, lambda g: g[0] >= 500, PATIENCE, "Form4 to move aside")
    m.expect_box_colour(FORM3_TITLE, layout.FORM3, "Text1", RED)
    m.s.click(900, 300)
    m.s.wait_active(FORM3_TITLE)
    m.expect_box_colour(FORM3_TITLE, layout.FORM3, "Text1", WHITE)
    m.expect_text(FORM3_TITLE, layout.FORM3, "Text1", "86")
    say("clicking Form3 brings it to the front and runs its Activate: Text1 turns white")

    form3 = m.s.window(FORM3_TITLE)
    m.s.click(SCREEN_WIDTH // 2, top // 2, repeat=2)
    m.s.wait_geometry(form3, lambda g: g[2] < SCREEN_WIDTH, PATIENCE, "Form3 to be restored")
    m.s.run(["xdotool", "windowmove", str(form3), "0", "600"])
    m.s.wait_geometry(form3, lambda g: g[1] >= 560, PATIENCE, "Form3 to move aside")
    left4, top4, width4, height4 = m.s.geometry(form4)
    m.s.click(left4 + width4 - 60, top4 + height4 // 2)
    m.s.wait_active("Form4")
    small = plot_pixels.Plot(width4, height4, 0.71, miocolor=plot.miocolor)
    small.activate(START_VALUES, (0, 0, 0, 0))
    m.expect_set(small, (left4, top4), timeout=0, what=f"the new set at {width4}x{height4}")
    say(f"clicking Form4 runs its Activate: one more set in colour {small.miocolor}, "
        f"drawn for its restored size {width4}x{height4}")

    m.s.click(900, 300)
    m.s.wait_active("Form2")
    m.expect_text("Form2", layout.FORM2, "Text1", factor_text(locale_name, 0.51))
    m.click("Form2", layout.FORM2, "Command1")
    m.expect_message("Impostare la risoluzione SCHERMO")
    say("clicking Form2 runs its Activate: the factor is 0.51 again and OK - continua refuses")

    # From OK - continua back to the bar, which kept its place at 10: one step on gives 11.
    # Then Form2 aside, so Form1 shows again.
    m.s.key("shift+Tab", "shift+Tab", "Right")
    m.expect_text("Form2", layout.FORM2, "Text1", factor_text(locale_name, 0.73))
    form2 = m.s.window("Form2")
    m.s.click(SCREEN_WIDTH // 2, top // 2, repeat=2)
    m.s.wait_geometry(form2, lambda g: g[2] < SCREEN_WIDTH, PATIENCE, "Form2 to be restored")
    m.s.run(["xdotool", "windowmove", str(form2), "700", "600"])
    m.s.wait_geometry(form2, lambda g: g[0] >= 650, PATIENCE, "Form2 to move aside")
    form1 = m.origin("Form1")
    m.s.click(form1[0] + 400, form1[1] + 40)
    m.s.wait_active("Form1")
    m.click("Form1", layout.FORM1, "Command1")
    m.s.wait_active("Form2")
    m.expect_text("Form2", layout.FORM2, "Text1", factor_text(locale_name, 0.51))
    check(len(m.s.windows_named("Form2")) == 1, "a second Form2 opened")
    say("AVANTI on Form1 again brings the same Form2 to the front and runs its Activate")

    m.click("Form2", layout.FORM2, "Command3")
    m.expect_exit()
    say("ESCI on Form2 ends the program with status 0")


def scenario_locale(m, locale_name):
    open_form2(m)
    m.expect_text("Form2", layout.FORM2, "Text1", factor_text(locale_name, 0.51))
    m.s.key("Right")
    m.expect_text("Form2", layout.FORM2, "Text1", factor_text(locale_name, 0.55))
    m.s.key("Left")
    m.expect_text("Form2", layout.FORM2, "Text1", factor_text(locale_name, 0.53))
    m.s.key(*["Right"] * 9)
    m.expect_text("Form2", layout.FORM2, "Text1", factor_text(locale_name, 0.71))
    say(f"under {locale_name} the factor reads {factor_text(locale_name, 0.71)!r} at 10")
    m.click("Form2", layout.FORM2, "Command3")
    m.expect_exit()


def scenario_typed_bad_input(m, locale_name):
    check(locale_name.startswith("it_"), "this scenario types Italian number texts")
    open_form3_by_keys(m, locale_name)
    title, table = FORM3_TITLE, layout.FORM3

    def refused(name, text, message, others):
        m.type_into(title, table, name, text)
        m.click(title, table, "Command2")
        closed = m.expect_message(message)
        m.expect_text(title, table, name, "")
        m.expect_box_colour(title, table, name, RED)
        for other, kept in others.items():
            m.expect_text(title, table, other, kept)
        m.expect_no_message(since=closed)
        m.assert_absent("Form4")
        say(f"Form3 {name} {text!r}: {message!r}, emptied and red, the others kept")

    refused("Text1", "nan", "VALa non \u00e8 un numero",
            {"Text2": "55", "Text3": "112", "Text4": "-27"})
    m.type_into(title, table, "Text1", " 86 ")
    refused("Text3", "1.5", "VALc non \u00e8 un numero",
            {"Text1": " 86 ", "Text2": "55", "Text4": "-27"})
    m.type_into(title, table, "Text3", "112")
    refused("Text4", "\u0663", "VALd non \u00e8 un numero",
            {"Text1": " 86 ", "Text2": "55", "Text3": "112"})
    m.type_into(title, table, "Text4", "-27")
    m.click(title, table, "Command2")
    plot = form4_plot(m)
    m.expect_plot(plot, what="the set from ' 86 ' and the corrected boxes")
    say("a number with blanks around it is accepted")

    inputs = {"Text1": "0", "Text2": "0", "Text3": "0", "Text4": "0"}
    for name, text, message in (
            ("Text1", "inf", "Incremento OA non \u00e8 un numero"),
            ("Text2", "1e400", "Incremento AB non \u00e8 un numero"),
            ("Text3", "", "L'Asse X non \u00e8 un numero"),
            ("Text4", "0x10", "L'Asse Y non \u00e8 un numero"),
            ("Text2", "-inf", "Incremento AB non \u00e8 un numero")):
        m.type_into("Form4", layout.FORM4, name, text)
        m.click("Form4", layout.FORM4, "Command5")
        closed = m.expect_message(message)
        for other, kept in inputs.items():
            m.expect_text("Form4", layout.FORM4, other, kept)
        plot.calcola(START_VALUES, (0, 0, 0, 0), chords=False)
        m.expect_plot(plot, what=f"the plot after {text!r} in {name}")
        m.expect_no_message(since=closed)
        say(f"Form4 {name} {text!r}: {message!r} once, the box reads '0', the sets intact")

    m.type_into("Form4", layout.FORM4, "Text1", "1000")
    m.click("Form4", layout.FORM4, "Command5")
    plot.calcola(START_VALUES, (1000.0, 0, 0, 0), chords=False)
    closed = None
    for message in plot.messages:
        closed = m.expect_message(message)
    m.expect_plot(plot, what="the set with t1 = 1000")
    m.expect_no_message(since=closed)
    say("t1 = 1000 draws the set the construction computes")

    m.type_into("Form4", layout.FORM4, "Text1", "0")
    m.click("Form4", layout.FORM4, "Command1")
    m.s.wait_active(title)
    m.type_into(title, table, "Text3", "1e308")
    m.click(title, table, "Command2")
    m.s.wait_active("Form4")
    huge = (86.0, 55.0, 1e308, -27.0)
    plot.messages = []
    plot.activate(huge, (0, 0, 0, 0))
    for message in plot.messages:
        m.expect_message(message)
    m.expect_plot(plot, what="the set with AB = 1e308")
    say("AB = 1e308 draws what the construction says and the program goes on")

    m.click("Form4", layout.FORM4, "Command3")
    m.expect_exit()


def plot_outside_controls(m, shot=None, covered=()):
    """The plot window's client pixels with the controls that lie on it, and the covered places
    given, blanked out."""
    left, top, width, height = m.client("Form4")
    shot = shot or m.s.screenshot()
    masks = layout.top_level_places(layout.FORM4, (left, top)) + list(covered)
    rows = []
    for y in range(top, top + height):
        row = bytearray(shot.row(y, left, left + width))
        for place in masks:
            if place.top <= y < place.bottom:
                x0 = max(place.left, left) - left
                x1 = min(place.right, left + width) - left
                row[x0 * 3 : x1 * 3] = bytes((x1 - x0) * 3)
        rows.append(bytes(row))
    return b"".join(rows)


class ConstructionBar:
    """The bar on the plot while the construction is shown, read through AT-SPI."""

    SLIDER = "Passo della costruzione"

    def __init__(self, m):
        self.m = m

    def node(self, name):
        found = [n for n in self.m.s.accessible_tree()
                 if n["window"] == "Form4" and n["name"] == name and n["showing"]]
        return found[0] if found else None

    def shown(self):
        return self.node(self.SLIDER) is not None

    def step(self):
        node = self.node(self.SLIDER)
        check(node is not None, "the construction's bar is not shown")
        return round(node["value"])

    def angle(self):
        found = [n["name"] for n in self.m.s.accessible_tree()
                 if n["window"] == "Form4" and n["role"] == "label" and n["showing"]
                 and (n["name"] or "").startswith("\u03b8 = ")]
        check(len(found) == 1, f"{len(found)} angles shown: {found}")
        return found[0]

    def expect_step(self, step, what):
        wait_for(lambda: self.step() == step, 3,
                 lambda: f"{what}: the slider to stand at step {step} (it is at {self.step()})",
                 interval=0.1)

    def drag(self, start, stop):
        """Drags the slider with the mouse from one fraction of its groove to another."""
        x, y, width, height = self.node(self.SLIDER)["extents"]
        row = y + height // 2
        points = [round(x + width * (start + (stop - start) * i / 6)) for i in range(7)]
        self.m.s.run(["xdotool", "mousemove", str(points[0]), str(row), "mousedown", "1"])
        for point in points[1:]:
            self.m.s.run(["xdotool", "mousemove", str(point), str(row)])
            time.sleep(0.05)
        self.m.s.run(["xdotool", "mouseup", "1"])


def angle_text(step):
    """The angle of a step as the bar shows it under an Italian locale."""
    theta = f"{step // 2}" if step % 2 == 0 else f"{step // 2},5"
    sine = f"{math.sin(math.radians(step / 2)):.3f}".replace(".", ",")
    return f"\u03b8 = {theta}\u00b0, sin \u03b8 = {sine}"


def scenario_construction(m, locale_name):
    open_form3_by_keys(m, locale_name)
    m.click(FORM3_TITLE, layout.FORM3, "Command2")
    plot = form4_plot(m)
    m.expect_plot(plot, settle=0.3, what="Form4's first curve set")
    before_shot = m.s.screenshot()
    before = plot_outside_controls(m, before_shot)
    bar = ConstructionBar(m)
    # The focus on "TRACCIA LE CURVE" (before ESCI in the keyboard order): a Space that reached
    # it would draw a set.
    m.s.key("shift+Tab")

    def changed():
        return plot_outside_controls(m) != before

    def shown_now():
        """What the plot shows once it shows something other than before."""
        return (lambda p: p if p != before else None)(plot_outside_controls(m))

    def standing(span=0.5):
        """The plot once it has shown the same for span seconds: some fifteen steps of a play."""
        def same():
            first = plot_outside_controls(m)
            time.sleep(span)
            return first if plot_outside_controls(m) == first else None
        return wait_for(same, PATIENCE, "the plot to stand still")

    m.s.key("F5")
    first = wait_for(shown_now, PATIENCE, "the construction to show over the plot after F5")
    wait_for(lambda: plot_outside_controls(m) not in (before, first), PATIENCE,
             "the construction to move on")
    wait_for(bar.shown, 5, "the construction's bar on the plot", interval=0.2)
    say("F5 plays the construction over the plot, and it moves, with its bar on the plot")
    # The bar's controls as a screen reader finds them: named in Italian, the speed (a list box,
    # named by its choice) by the label beside it.
    tree = [n for n in m.s.accessible_tree() if n["window"] == "Form4" and n["showing"]]
    for name, role in (("Pausa", "push button"), (ConstructionBar.SLIDER, "slider"),
                       ("Velocit\u00e0", "label"), ("1\u00d7", "combo box"),
                       ("Chiudi la costruzione", "push button")):
        roles = [n["role"] for n in tree if n["name"] == name]
        check(role in roles, f"no {role} named {name!r} on the accessibility bus: {roles}")
    say("its play button, slider, speed and close button are named for screen readers")

    m.s.key("space")
    held = standing()
    time.sleep(0.6)
    check(plot_outside_controls(m) == held, "the construction moved while paused")
    check(held != before, "the paused construction is not shown")
    m.s.assert_alive()
    say("Space pauses it with the construction standing (and does not press the focused button)")
    m.s.key("space")
    wait_for(lambda: plot_outside_controls(m) != held, PATIENCE,
             "the construction to move on after Space")
    say("Space again resumes it")

    # Dragged with the mouse to the middle of the groove: paused there, on the step the slider
    # shows, with its angle.
    bar.drag(0.1, 0.5)
    dragged = bar.step()
    check(60 <= dragged <= 120, f"dragged to the middle of the slider, it stands at step {dragged}")
    time.sleep(0.5)
    check(bar.step() == dragged, "the construction went on after the slider was dragged")
    check(bar.angle() == angle_text(dragged),
          f"at step {dragged} the bar says {bar.angle()!r}, expected {angle_text(dragged)!r}")
    paused = plot_outside_controls(m)
    m.s.save_screenshot("paused-frame")
    if m.s.artifacts:
        shot = os.path.join(m.s.artifacts, "construction-paused-frame.png")
        check(os.path.getsize(shot) > 0, f"no screenshot of the paused frame in {shot}")
    say(f"the slider dragged with the mouse shows step {dragged}, paused: {angle_text(dragged)}")

    for keys, step in ((["Right"], dragged + 1), (["Left", "Left"], dragged - 1),
                       (["Next"], dragged + 9), (["Prior", "Prior"], dragged - 11),
                       (["Home"], 0), (["End"], 180), (["Left"], 179)):
        m.s.key(*keys)
        bar.expect_step(step, " ".join(keys))
    check(bar.angle() == angle_text(179), f"at step 179 the bar says {bar.angle()!r}")
    check(plot_outside_controls(m) not in (before, paused), "the stepped construction is not shown")
    say("Right and Left step by one, Page Down and Page Up by ten, Home and End to the ends")

    # 2x from the keyboard: Tab from the slider to the speed, Down to the next choice; played
    # from the first step it reaches the last in about 3 s (6 s at 1x) and stays there.
    m.s.key("Tab", "Down", "Home")
    bar.expect_step(0, "Home")
    started = time.monotonic()
    m.s.key("space")
    wait_for(lambda: bar.step() == 180, 8, "the construction to reach its last step", interval=0.1)
    took = time.monotonic() - started
    # 180 steps of 17 ms, seen through the accessibility bus (a look takes up to a second on a
    # busy machine); at 1x they take 6 s.
    check(took < 5.5, f"at 2x the construction took {took:.1f} s")
    time.sleep(0.6)
    end = plot_outside_controls(m)
    time.sleep(0.6)
    check(plot_outside_controls(m) == end and bar.step() == 180,
          "the construction did not stay on its last step")
    check(end != before, "the construction went when it was played through")
    say(f"at 2x it was played through in {took:.1f} s and stays on its last step")

    m.s.key("space")
    time.sleep(0.4)
    check(bar.shown(), "Space at the end closed the construction")
    m.s.key("Escape")
    wait_for(lambda: not changed(), PATIENCE,
             "the plot to show exactly what it showed before the construction, after Escape")
    time.sleep(0.6)
    check(not changed(), "the plot changed after the construction closed")
    check(not bar.shown(), "the bar is still shown after Escape")
    m.expect_no_message()
    m.expect_plot(plot, what="the plot after the construction (Space at its end drew nothing)")
    say("Space at the end plays it again and draws nothing; Escape closes it, the plot as before")

    # Another program's window over the plot while it plays: it closes at once, so the plot beside
    # that window is as before while it is still there (the construction never goes by itself),
    # and stays so.
    started = time.monotonic()
    m.s.key("F5")
    wait_for(changed, PATIENCE, "the construction to start again")
    cover = subprocess.Popen(["xmessage", "-geometry", "420x320+760+400", "copertura"],
                             env=m.s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             start_new_session=True)
    try:
        covering = m.s.window("xmessage")
        m.s.wait_active("xmessage")
        # Its frame too: openbox's title bar and borders around the client.
        x, y, w, h = m.s.geometry(covering)
        frame = [layout.Place(x - 40, y - 40, w + 80, h + 80)]
        beside_before = plot_outside_controls(m, before_shot, covered=frame)
        wait_for(lambda: plot_outside_controls(m, covered=frame) == beside_before, PATIENCE,
                 "the plot beside the covering window to be as before while it is there")
        stopped = time.monotonic() - started
        time.sleep(0.6)
        check(plot_outside_controls(m, covered=frame) ==
              plot_outside_controls(m, before_shot, covered=frame),
              "the plot beside the covering window changed again: the construction went on")
    finally:
        cover.terminate()
        cover.wait(timeout=5)
    wait_for(lambda: not m.s.windows_named("xmessage"), PATIENCE, "the other window to go away")
    m.s.run(["xdotool", "windowactivate", "--sync", str(m.s.window("Form4"))])
    wait_for(lambda: not changed(), PATIENCE,
             "the plot to be as before once the covering window went")
    say(f"a window of another program over the plot closes the construction: beside it the plot "
        f"is as before {stopped:.1f} s after F5, all of it once that window went")

    # The context menu on the plot: "Mostra la costruzione", after the figure's own entries,
    # chosen with the keyboard.
    left, top, width, height = m.client("Form4")
    m.s.run(["xdotool", "mousemove", str(left + width - 200), str(top + height - 150),
             "click", "3"])
    wait_for(changed, PATIENCE, "the context menu to open")
    # After the construction file's three entries, its recent constructions and the figure's
    # three (the separator is skipped).
    m.s.key(*["Down"] * 8, "Return")
    shown = wait_for(shown_now, PATIENCE, "the construction to start from the menu")
    wait_for(lambda: plot_outside_controls(m) not in (before, shown), PATIENCE,
             "the construction started from the menu to move on")
    say("the context menu's entry Mostra la costruzione plays it too")
    m.click("Form4", layout.FORM4, "Command5")
    plot.calcola(START_VALUES, (0, 0, 0, 0), chords=False)
    m.expect_plot(plot, settle=0.5,
                  what="the set drawn by TRACCIA LE CURVE during the construction")
    say("TRACCIA LE CURVE during the construction closes it and draws the next set as usual")

    m.click("Form4", layout.FORM4, "Command3")
    m.expect_exit()


def scenario_minimised(m, locale_name):
    """Windows minimised by the window manager come back, in their own state, by a button."""
    open_form3_by_keys(m, locale_name)
    m.click(FORM3_TITLE, layout.FORM3, "Command2")
    plot = form4_plot(m)
    m.expect_plot(plot, what="Form4's first curve set")
    form1, form2 = m.s.window("Form1"), m.s.window("Form2")
    form3, form4 = m.s.window(FORM3_TITLE), m.s.window("Form4")
    ours = {form1, form2, form3, form4}

    def expect_front(window, title, maximised):
        m.wait_shown(title, maximised)
        state = m.s.window_state(window)
        check("Iconic" not in state and "_NET_WM_STATE_HIDDEN" not in state,
              f"{title!r} is still minimised: {sorted(state)}")
        check(("_NET_WM_STATE_MAXIMIZED_VERT" in state) == maximised,
              f"{title!r} {'is not' if maximised else 'is'} maximised: {sorted(state)}")
        check(m.s.topmost(ours) == window, f"{title!r} is not in front of the other windows")

    m.s.minimise(form4)
    m.s.wait_active(FORM3_TITLE)
    m.click(FORM3_TITLE, layout.FORM3, "Command2")
    expect_front(form4, "Form4", maximised=True)
    plot.activate(START_VALUES, (0, 0, 0, 0))
    m.expect_plot(plot, settle=1.5, what="the plot after AVANTI brought it back")
    say("AVANTI on Form3 brings the minimised Form4 back maximised, in front and active, with "
        "one more curve set")

    # With every other window minimised too, nothing of the program is active meanwhile.
    for window in (form3, form2, form1, form4):
        m.s.minimise(window)
    m.s.run(["xdotool", "windowactivate", str(form4)])
    expect_front(form4, "Form4", maximised=True)
    plot.activate(START_VALUES, (0, 0, 0, 0))
    m.expect_plot(plot, settle=1.5, what="the plot after it was restored by hand")
    say("restoring the minimised Form4 by hand runs its Activate once")

    # Form3 with a red box, minimised behind Form4: RIPRENDI i dati brings it back and its
    # Activate turns the box white. (Form4's Activate meanwhile draws no set: VALa is empty.)
    m.s.run(["xdotool", "windowactivate", str(form3)])
    m.wait_shown(FORM3_TITLE, maximised=True)  # openbox animates the way back
    m.type_into(FORM3_TITLE, layout.FORM3, "Text1", "x")
    m.click(FORM3_TITLE, layout.FORM3, "Command2")
    m.expect_message("VALa non \u00e8 un numero")
    m.s.wait_active(FORM3_TITLE)
    m.expect_box_colour(FORM3_TITLE, layout.FORM3, "Text1", RED)
    m.s.run(["xdotool", "windowactivate", str(form4)])
    m.wait_shown("Form4", maximised=True)
    m.s.minimise(form3)
    m.s.wait_active("Form4")
    m.click("Form4", layout.FORM4, "Command1")
    expect_front(form3, FORM3_TITLE, maximised=True)
    m.expect_box_colour(FORM3_TITLE, layout.FORM3, "Text1", WHITE)
    m.expect_text(FORM3_TITLE, layout.FORM3, "Text1", "")
    say("RIPRENDI i dati brings the minimised Form3 back maximised and active: Text1 white")

    # Form4 restored to a normal window, then minimised: AVANTI brings it back as it was.
    m.type_into(FORM3_TITLE, layout.FORM3, "Text1", "86")
    m.click(FORM3_TITLE, layout.FORM3, "Command2")
    m.wait_shown("Form4", maximised=True)
    plot.activate(START_VALUES, (0, 0, 0, 0))
    m.expect_plot(plot, what="the plot after AVANTI")
    _, top, _, _ = m.s.geometry(form4)
    m.s.click(SCREEN_WIDTH // 2, top // 2, repeat=2)
    m.s.wait_geometry(form4, lambda g: g[2] < SCREEN_WIDTH, PATIENCE, "Form4 to be restored")
    m.s.run(["xdotool", "windowmove", str(form4), "300", "250"])
    restored = m.s.wait_geometry(form4, lambda g: g[0] >= 250, PATIENCE, "Form4 to move aside")
    m.s.minimise(form4)
    m.s.wait_active(FORM3_TITLE)
    m.click(FORM3_TITLE, layout.FORM3, "Command2")
    expect_front(form4, "Form4", maximised=False)
    m.s.wait_geometry(form4, lambda g: g == restored, PATIENCE,
                      lambda: f"Form4 to come back at {restored} "
                              f"(it is at {m.s.geometry(form4)})")
    left, top, width, height = restored
    small = plot_pixels.Plot(width, height, 0.71, miocolor=plot.miocolor)
    small.activate(START_VALUES, (0, 0, 0, 0))
    m.expect_set(small, (left, top), settle=1.5, what="the set drawn for Form4's restored size")
    say(f"AVANTI brings the minimised normal Form4 back at {width}x{height} where it was, with "
        f"one more set drawn for that size")

    # The other two buttons that show a window. Form1 and Form2 are still minimised: Form1
    # restored by hand, its AVANTI brings Form2 back maximised, and Form2's Activate puts the
    # factor back to 0.51 (the bar keeps its place at 10).
    m.s.run(["xdotool", "windowactivate", "--sync", str(form1)])
    m.wait_shown("Form1", maximised=False)
    wait_for(lambda: m.s.mapped(form1) and m.s.topmost(ours) == form1, PATIENCE,
             "Form1 to be back in front")
    # openbox animates the way back, and a click meanwhile reaches the window under the pointer
    # (here Form3): give it the time a user would take anyway.
    time.sleep(0.5)
    m.click("Form1", layout.FORM1, "Command1")
    expect_front(form2, "Form2", maximised=True)
    m.expect_text("Form2", layout.FORM2, "Text1", factor_text(locale_name, 0.51))
    say("AVANTI on Form1 brings the minimised Form2 back maximised and active: Incr 0.51")

    # Form3 minimised behind Form2: OK - continua brings it back.
    m.click("Form2", layout.FORM2, "HScroll1")
    m.expect_text("Form2", layout.FORM2, "Text1", factor_text(locale_name, 0.73))
    m.s.minimise(form3)
    m.s.wait_active("Form2")
    m.click("Form2", layout.FORM2, "Command1")
    expect_front(form3, FORM3_TITLE, maximised=True)
    m.expect_no_message()
    say("OK - continua brings the minimised Form3 back maximised and active")

    m.click(FORM3_TITLE, layout.FORM3, "Command1")
    m.expect_exit()



def expect_no_settings_kept(m):
    """Qt's dialogs kept nothing for the next run in the user's settings (the session's own
    configuration folder, empty when the program started): only the program's own file, with
    the choices it keeps (the export's, the folders, the recent constructions)."""
    config = m.s.env["XDG_CONFIG_HOME"]
    kept = sorted(os.path.relpath(os.path.join(where, name), config)
                  for where, _, names in os.walk(config) for name in names)
    check(kept in ([], ["MORVENTA/morventa.conf"]), f"the program left settings behind: {kept}")
    if kept:
        import configparser
        parser = configparser.ConfigParser(interpolation=None)
        parser.read(os.path.join(config, kept[0]), encoding="utf-8")
        check(set(parser.sections()) <= {"figure", "construction"},
              f"settings of others kept: {parser.sections()}")
    say("nothing was kept in the settings for the next run")


def scenario_figure(m, locale_name):
    """The figure's context menu and shortcuts on the plot window, and the clipboard."""
    open_form3_by_keys(m, locale_name)
    m.click(FORM3_TITLE, layout.FORM3, "Command2")
    plot = form4_plot(m)
    m.expect_plot(plot, settle=0.3, what="Form4's first curve set")
    m.click("Form4", layout.FORM4, "Command4")
    plot.calcola(START_VALUES, (0, 0, 0, 0), chords=True)
    m.expect_plot(plot, settle=0.3, what="the set with chords")
    before = plot_outside_controls(m)
    left, top, width, height = m.client("Form4")

    # The menu is a popup over the plot (its entries' names are checked offscreen, through
    # Qt's accessibility): seen as the plot's pixels changing, and changing back on Escape.
    def menu_shown():
        return plot_outside_controls(m) != before

    def expect_menu(how):
        wait_for(menu_shown, PATIENCE, f"the figure's menu after {how}")
        m.s.key("Escape")
        wait_for(lambda: not menu_shown(), PATIENCE, f"the menu opened by {how} to close")

    m.s.run(["xdotool", "mousemove", str(left + width - 200), str(top + height - 150),
             "click", "3"])
    expect_menu("a right click on the plot")
    x, y = m.place("Form4", layout.FORM4, "Command5").centre
    m.s.run(["xdotool", "mousemove", str(x), str(y), "click", "3"])
    time.sleep(0.5)
    check(not menu_shown(), "a right click on a button opened a menu")
    for keys in ("Menu", "shift+F10"):
        m.s.key(keys)
        expect_menu(keys)
    check(plot_outside_controls(m) == before, "the plot changed behind the menu")
    say("the figure's menu opens on the plot, with the Menu key and with Shift+F10, not on a "
        "button")

    def clipboard(target):
        return m.s.run(["xclip", "-selection", "clipboard", "-t", target, "-o"],
                       check_status=False, binary=True)

    # The copy takes the export's choices: the whole plot as the screen shows it, chosen by keys
    # ("Area" and "Sfondo" by their labels' letters) and kept though the save is cancelled.
    m.s.key("ctrl+e")
    m.s.wait_active("Esporta figura")
    m.s.key("alt+a", "Down", "alt+s", "Down", "Down")
    time.sleep(0.3)
    m.s.key("Return")
    m.s.wait_active("Salva figura")
    m.s.key("Escape")
    m.s.wait_active("Form4")
    m.s.key("ctrl+c")
    targets = wait_for(lambda: (lambda t: t if b"image/png" in t else None)(clipboard("TARGETS")),
                       PATIENCE, "the figure on the clipboard")
    check(b"image/svg+xml" in targets, f"the clipboard offers {targets!r}")
    png = clipboard("image/png")
    image = Screenshot.from_ppm(subprocess.run(["convert", "png:-", "-depth", "8", "ppm:-"],
                                               input=png, capture_output=True, check=True).stdout)
    check((image.width, image.height) == (width, height),
          f"the copied image is {image.width} x {image.height}, the plot {width} x {height}")
    # Beside the controls the copy is the screen's plot, pixel for pixel.
    beside = max(place.right for place in layout.top_level_places(layout.FORM4, (0, 0))) + 1
    shot = m.s.screenshot()
    for row in range(height):
        if image.row(row, beside, width) != shot.row(top + row, left + beside, left + width):
            raise Failure(f"the copied image differs from the screen in row {row}")
    check(b"<svg" in clipboard("image/svg+xml"), "the clipboard's SVG is no SVG")
    say("Ctrl+C puts the figure on the clipboard as PNG (the screen's pixels) and SVG")

    m.click("Form4", layout.FORM4, "Text1")
    m.s.key("ctrl+a", "ctrl+c")
    wait_for(lambda: clipboard("UTF8_STRING") == b"0", PATIENCE,
             "the text box's text on the clipboard")
    say("Ctrl+C in a text box copies its text instead")

    folder = os.path.join(m.s.tmp, "figure")
    os.mkdir(folder)
    first = os.path.join(folder, "figura.svg")
    # From the text box, which X's key bindings would have take Ctrl+E for the end of its line.
    m.s.key("ctrl+e")
    m.s.wait_active("Esporta figura")
    m.s.key("Return")
    m.s.wait_active("Salva figura")
    m.s.key("ctrl+a")
    m.s.type(first)
    m.s.key("Return")
    m.s.wait_active("Form4")
    wait_for(lambda: os.path.exists(first), PATIENCE, "the SVG to be written")
    with open(first, "rb") as file:
        check(b"<svg" in file.read(), "the saved file is no SVG")
    m.s.key("ctrl+e")
    m.s.wait_active("Esporta figura")
    m.s.key("Return")
    m.s.wait_active("Salva figura")
    named = wait_for(lambda: [n["text"] for n in m.s.accessible_tree()
                              if n["window"] == "Salva figura" and n["role"] == "text"
                              and n["text"] == "morventa.svg"] or None,
                     PATIENCE, "the dialog to offer morventa.svg again")
    check(named, "no name offered")
    m.s.key("ctrl+a")
    m.s.type("seconda")
    m.s.key("Return")
    m.s.wait_active("Form4")
    second = os.path.join(folder, "seconda.svg")
    wait_for(lambda: os.path.exists(second), PATIENCE,
             "the second SVG, in the folder and format of the first")
    check(sorted(os.listdir(folder)) == ["figura.svg", "seconda.svg"],
          f"the folder holds {sorted(os.listdir(folder))}")
    say("Ctrl+E exports through Qt's dialog, which remembers the folder and the format")

    m.s.key("ctrl+p")
    m.s.wait_active("Opzioni di stampa")
    m.s.key("Return")
    m.s.wait_active("Stampa figura")
    m.s.key("Escape")
    m.s.wait_active("Form4")
    m.expect_no_message()
    check(plot_outside_controls(m) == before, "the plot changed while the figure went out")
    say("Ctrl+P opens the print's choices, then the print dialog; cancelled, the plot is as it was")

    m.click("Form4", layout.FORM4, "Command3")
    m.expect_exit()
    expect_no_settings_kept(m)


def scenario_figure_desktop_theme(m, locale_name):
    """Under a desktop whose Qt platform theme offers its own file dialog, the figure is still
    saved through Qt's dialog, in Italian although the system speaks English."""
    open_form3_by_keys(m, locale_name)
    m.click(FORM3_TITLE, layout.FORM3, "Command2")
    plot = form4_plot(m)
    m.expect_plot(plot, settle=0.3, what="Form4's first curve set")
    # Else the scenario would pass on a machine without the theme (scripts/setup.sh installs it).
    with open(f"/proc/{m.s.app.pid}/maps") as maps:
        check("libqgtk3.so" in maps.read(), "the program runs without Qt's GTK platform theme")
    m.s.key("ctrl+e")
    m.s.wait_active("Esporta figura")
    m.s.key("Return")
    m.s.wait_active("Salva figura")

    def dialog_words():
        return {word for n in m.s.accessible_tree() if n["window"] == "Salva figura"
                for word in (n["name"], n["text"]) if word}

    words = wait_for(lambda: dialog_words() or None, PATIENCE,
                     "the save dialog's accessible objects")
    check({"Nome del file:", "File di tipo:"} <= words,
          f"the save dialog is not Qt's own in Italian; it shows {sorted(words)}")
    saved = os.path.join(m.s.tmp, "tema.png")
    m.s.key("ctrl+a")
    m.s.type(saved)
    m.s.key("Return")
    m.s.wait_active("Form4")
    wait_for(lambda: os.path.exists(saved), PATIENCE, "the PNG to be written")
    say("with the GTK platform theme the save dialog is Qt's own, in Italian")
    m.click("Form4", layout.FORM4, "Command3")
    m.expect_exit()
    expect_no_settings_kept(m)


def scenario_export_dialog(m, locale_name):
    """The export dialog with real input: choices by keys and clicks, the preview following them,
    OK and the save, and the choices shown again when it opens next."""
    open_form3_by_keys(m, locale_name)
    m.click(FORM3_TITLE, layout.FORM3, "Command2")
    plot = form4_plot(m)
    m.expect_plot(plot, settle=0.3, what="Form4's first curve set")
    m.s.key("ctrl+e")
    m.s.wait_active("Esporta figura")

    def nodes(role=None):
        return [n for n in m.s.accessible_tree() if n["window"] == "Esporta figura"
                and n["showing"] and (role is None or n["role"] == role)]

    def named(name):
        found = wait_for(lambda: [n for n in nodes() if n["name"] == name] or None, PATIENCE,
                         f"{name!r} in the export dialog")
        return found[0]

    x, y, width, height = named("Anteprima")["extents"]

    def preview():
        return m.s.screenshot().region(x, y, width, height)

    def grey_checks(picture):
        # The checks take half of a clear background; a smoothed line's edge only a few pixels.
        grey = sum(picture[i:i + 3] == b"\xcc\xcc\xcc" for i in range(0, len(picture), 3))
        return grey * 3 > len(picture) // 5

    white = preview()
    check(not grey_checks(white), "the preview shows checks on a white background")
    # "Sfondo" by its label's letter, and one entry down: "Trasparente".
    m.s.key("alt+s", "Down")
    clear = wait_for(lambda: (lambda p: p if p != white else None)(preview()), PATIENCE,
                     "the preview to follow the background")
    check(grey_checks(clear), "the clear background shows no checks in the preview")
    say("the preview follows the background chosen with the keyboard")

    # "Area" with the mouse: its list opened by a click, the second entry taken by keys.
    area = named("Solo il disegno")
    ax, ay, aw, ah = area["extents"]
    m.s.click(ax + aw // 2, ay + ah // 2)
    time.sleep(0.3)
    m.s.key("Down", "Return")
    wait_for(lambda: [n for n in nodes("combo box") if n["name"] == "Tutto il grafico"] or None,
             PATIENCE, "the area to become the whole plot")
    whole = wait_for(lambda: (lambda p: p if p != clear else None)(preview()), 5,
                     "the preview to follow the area")
    check(grey_checks(whole), "the preview lost the clear background")
    m.s.key("alt+p", "Down", "Down")  # PNG at 4x
    m.s.key("alt+c")  # the caption
    wait_for(lambda: [n for n in nodes("check box") if n["name"] == "Didascalia" and n["checked"]]
             or None, PATIENCE, "the caption to be ticked")
    chosen = preview()
    ok = named("OK")
    ox, oy, ow, oh = ok["extents"]
    m.s.click(ox + ow // 2, oy + oh // 2)
    m.s.wait_active("Salva figura")
    saved = os.path.join(m.s.tmp, "scheda.png")
    m.s.key("ctrl+a")
    m.s.type(saved)
    m.s.key("Return")
    m.s.wait_active("Form4")
    wait_for(lambda: os.path.exists(saved), PATIENCE, "the PNG to be written")
    with open(saved, "rb") as file:
        check(file.read(8) == b"\x89PNG\r\n\x1a\n", "the saved file is no PNG")
    say("OK leads to the save dialog, which writes the PNG")

    m.s.key("ctrl+e")
    m.s.wait_active("Esporta figura")
    combos = wait_for(lambda: {n["name"] for n in nodes("combo box")} or None, PATIENCE,
                      "the export dialog's choices")
    wanted = {"Tutto il grafico", "Trasparente", "4\u00d7"}
    check(wanted <= combos, f"the dialog opened again on {sorted(combos)}, not {sorted(wanted)}")
    check([n for n in nodes("check box") if n["name"] == "Didascalia" and n["checked"]],
          "the caption is no longer ticked")
    wait_for(lambda: preview() == chosen, PATIENCE, "the preview to be the one chosen before")
    m.s.key("Escape")
    m.s.wait_active("Form4")
    m.expect_no_message()
    say("opened again, the dialog holds the choices and the preview made before")

    m.click("Form4", layout.FORM4, "Command3")
    m.expect_exit()
    expect_no_settings_kept(m)


def scenario_construction_file(m, locale_name):
    """A construction saved with Ctrl+S through Qt's dialog, the program ended with ESCI and
    started again on the file: after the calibration the entry window shows the file's values,
    and the plot, when it opens, is the one saved. (Dropping a file on the plot is driven
    offscreen, in construction_window_test: xdotool cannot be the source of a drag.)"""
    open_form3_by_keys(m, locale_name)
    m.click(FORM3_TITLE, layout.FORM3, "Command2")
    plot = form4_plot(m)
    m.type_into("Form4", layout.FORM4, "Text1", "1")
    m.type_into("Form4", layout.FORM4, "Text2", "0,5")
    m.click("Form4", layout.FORM4, "Command4")
    swung = (1.0, 0.5, 0.0, 0.0)
    plot.calcola(START_VALUES, swung, chords=True)
    # New segment values through the entry window: the plot's arrival draws the axes again and a
    # set with them.
    m.click("Form4", layout.FORM4, "Command1")
    m.s.wait_active(FORM3_TITLE)
    values = {"Text1": "70", "Text2": "40", "Text3": "100", "Text4": "-35,5"}
    for name, text in values.items():
        m.type_into(FORM3_TITLE, layout.FORM3, name, text)
    m.click(FORM3_TITLE, layout.FORM3, "Command2")
    m.s.wait_active("Form4")
    new_values = (70.0, 40.0, 100.0, -35.5)
    plot.activate(new_values, swung)
    m.click("Form4", layout.FORM4, "Command5")
    plot.calcola(new_values, swung, chords=False)
    m.expect_plot(plot, what="the plot before saving")
    say("three sets drawn, one with chords, the last two with other segment values")

    path = os.path.join(m.s.tmp, "lezione")
    m.s.key("ctrl+s")
    m.s.wait_active("Salva costruzione")
    m.s.key("ctrl+a")
    m.s.type(path)
    m.s.key("Return")
    m.s.wait_active("Form4")
    saved = path + ".morventa"
    wait_for(lambda: os.path.exists(saved), PATIENCE, "the construction file")
    with open(saved, encoding="utf-8") as file:
        lines = file.read().splitlines()
    check(lines[:3] == ["MORVENTA construction 2", "segments 70 40 100 -35.5",
                        "calibration 0.71"], f"the file begins {lines[:3]!r}")
    check(sum(line.startswith("set ") for line in lines) == 4, f"the file holds {lines!r}")
    check(lines[-1] == "end", f"the file ends {lines[-1:]!r}")
    say("Ctrl+S asks for a name in Qt's dialog and saves the construction with its extension")

    m.click("Form4", layout.FORM4, "Command3")
    m.expect_exit()
    m.s.start_again(saved)
    open_form3_by_keys(m, locale_name)
    for name, text in values.items():
        m.expect_text(FORM3_TITLE, layout.FORM3, name, text)
    say("started on the file: after the calibration the entry window shows the file's values")
    m.click(FORM3_TITLE, layout.FORM3, "Command2")
    m.wait_shown("Form4", maximised=True)
    m.expect_plot(plot, settle=0.5, what="the plot opened from the file")
    say("the plot, when it first opens, is the one saved, pixel for pixel")

    # The colour counter goes on after the file's last set.
    m.click("Form4", layout.FORM4, "Command5")
    plot.calcola(new_values, (0.0, 0.0, 0.0, 0.0), chords=False)
    m.expect_plot(plot, what="the set drawn after opening")
    say("TRACCIA LE CURVE then draws in the colour after the file's last set")
    m.click("Form4", layout.FORM4, "Command3")
    m.expect_exit()


def scenario_undo(m, locale_name):
    """Ctrl+Z on the plot takes the last curve set back, Ctrl+Y and Ctrl+Shift+Z draw it again;
    in a text box the same keys undo and redo its typing and leave the plot alone."""
    open_form3_by_keys(m, locale_name)
    m.click(FORM3_TITLE, layout.FORM3, "Command2")
    one = form4_plot(m)
    m.expect_plot(one, settle=0.3, what="Form4's first curve set")
    two = copy.deepcopy(one)
    m.click("Form4", layout.FORM4, "Command4")
    two.calcola(START_VALUES, (0, 0, 0, 0), chords=True)
    m.expect_plot(two, settle=0.3, what="the second set, with chords")

    m.s.key("ctrl+z")
    m.expect_plot(one, settle=0.3, what="the plot after Ctrl+Z")
    say("Ctrl+Z takes the set with chords back: the plot shows the first set alone")
    m.s.key("ctrl+y")
    m.expect_plot(two, settle=0.3, what="the plot after Ctrl+Y")
    m.s.key("ctrl+z")
    m.expect_plot(one, what="the plot after Ctrl+Z again")
    m.s.key("ctrl+shift+z")
    m.expect_plot(two, settle=0.3, what="the plot after Ctrl+Shift+Z")
    say("Ctrl+Y and Ctrl+Shift+Z draw it again")

    # The next set takes the colour of the one taken back.
    m.s.key("ctrl+z")
    m.expect_plot(one, what="the plot after a third Ctrl+Z")
    m.click("Form4", layout.FORM4, "Command4")
    m.expect_plot(two, settle=0.3, what="the set drawn again by the button after Ctrl+Z")
    say("after Ctrl+Z the button draws the next set in the colour of the one taken back")

    m.type_into("Form4", layout.FORM4, "Text1", "7")
    m.s.key("ctrl+z")
    wait_for(lambda: m.text("Form4", layout.FORM4, "Text1") != "7", PATIENCE,
             "Ctrl+Z in Text1 to undo the typing")
    m.s.key("ctrl+y")
    m.expect_text("Form4", layout.FORM4, "Text1", "7")
    m.s.key("ctrl+z", "ctrl+shift+z")
    m.expect_text("Form4", layout.FORM4, "Text1", "7")
    m.expect_plot(two, settle=0.3, what="the plot after the keys in the text box")
    say("in a text box Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z undo and redo the typing, not the plot")

    m.click("Form4", layout.FORM4, "Command3")
    m.expect_exit()


def recovery_file(m):
    return os.path.join(m.s.tmp, "state", "MORVENTA", "recovery.morventa")


def kept_sets(m):
    """The sets the recovery file keeps, or None without one."""
    try:
        with open(recovery_file(m), encoding="utf-8") as file:
            return sum(line.startswith("set ") for line in file.read().splitlines())
    except FileNotFoundError:
        return None


def to_the_plot(m, locale_name, offered=False):
    """The plot as it first opens; with work offered, its bar covers the foot of the plot."""
    open_form3_by_keys(m, locale_name)
    m.click(FORM3_TITLE, layout.FORM3, "Command2")
    plot = form4_plot(m)
    if not offered:
        m.expect_plot(plot, what="Form4's first curve set")
    return plot


def offer_bar(m):
    """The bar's words and its buttons' places, as the accessibility bus has them."""
    tree = [n for n in m.s.accessible_tree() if n["window"] == "Form4"]
    words = [n["text"] or n["name"] for n in tree if n["role"] == "label"
             and (n["text"] or n["name"] or "").startswith("\u00c8 stato conservato")]
    buttons = {n["name"]: n["extents"] for n in tree
               if n["role"] == "push button" and n["name"] in ("Riapri", "Scarta")}
    return words, buttons


def expect_offer(m, sets):
    words, buttons = wait_for(lambda: (lambda w, b: (w, b) if w and len(b) == 2 else None)(
        *offer_bar(m)), PATIENCE, "the bar offering the work kept", interval=0.3)
    noun = "insieme" if sets == 1 else "insiemi"
    check(len(words) == 1 and words[0].startswith(
        "\u00c8 stato conservato il lavoro non salvato del ")
        and words[0].endswith(f" ({sets} {noun} di curve)"), f"the bar says {words!r}")
    return buttons


def press(m, extents):
    left, top, width, height = extents
    m.s.click(left + width // 2, top + height // 2)


def end_right_after_a_set(m, how, plot, sets):
    """Draws one more set and ends the program by `how` at once (for SIGKILL a second after the
    set showed): so only the ending itself can have kept that set. Returns the sets kept."""
    wait_for(lambda: kept_sets(m) == sets, PATIENCE, f"the recovery file to keep {sets} sets")
    m.click("Form4", layout.FORM4, "Command5")
    plot.calcola(START_VALUES, (0, 0, 0, 0), chords=False)
    if how == "ESCI":
        m.click("Form4", layout.FORM4, "Command3")
    elif how == "close button":
        press_close_button(m, "Form4")
    elif how == "SIGTERM":
        # Well within the second the file may lag behind the plot.
        time.sleep(0.3)
        m.s.app.send_signal(signal.SIGTERM)
    elif how == "SIGKILL":
        m.expect_plot(plot, what="the set drawn before the kill")
        time.sleep(1.0)
        m.s.app.send_signal(signal.SIGKILL)
    if how == "SIGKILL":
        m.s.app.wait(timeout=PATIENCE)
    else:
        m.expect_exit()
    check(kept_sets(m) == sets + 1,
          f"after {how} the recovery file keeps {kept_sets(m)} sets, expected {sets + 1}")
    return sets + 1


def scenario_hot_exit(m, locale_name):
    """Whatever ends the program right after a set (ESCI, the plot window's close button,
    SIGTERM; SIGKILL a second after it), the next run's plot offers the work on a bar, and
    "Riapri" gives the plot as it was; saved, the file holds the same bytes the recovery file
    kept, and no recovery file is left: the next run offers nothing."""
    plot = to_the_plot(m, locale_name)
    sets = end_right_after_a_set(m, "ESCI", plot, 1)
    say("ESCI right after a set keeps the two sets not saved in the recovery file")

    for how in ("close button", "SIGTERM", "SIGKILL"):
        m.s.start_again()
        to_the_plot(m, locale_name, offered=True)
        press(m, expect_offer(m, sets)["Riapri"])
        m.expect_plot(plot, settle=0.3, what=f"the plot reopened (before {how})")
        sets = end_right_after_a_set(m, how, plot, sets)
        say(f"the next run offers the work on a bar and Riapri gives the plot as it was; "
            f"{how} then keeps the set drawn just before")

    m.s.start_again()
    to_the_plot(m, locale_name, offered=True)
    press(m, expect_offer(m, sets)["Riapri"])
    m.expect_plot(plot, settle=0.3, what="the plot reopened after the kill")
    wait_for(lambda: kept_sets(m) == sets, PATIENCE, "the recovery file after Riapri")
    with open(recovery_file(m), "rb") as file:
        kept = file.read()
    path = os.path.join(m.s.tmp, "ripresa")
    m.s.key("ctrl+s")
    m.s.wait_active("Salva costruzione")
    m.s.key("ctrl+a")
    m.s.type(path)
    m.s.key("Return")
    m.s.wait_active("Form4")
    saved = path + ".morventa"
    wait_for(lambda: os.path.exists(saved), PATIENCE, "the construction file")
    with open(saved, "rb") as file:
        check(file.read() == kept, "the file saved after Riapri differs from the work kept")
    wait_for(lambda: kept_sets(m) is None, PATIENCE, "the recovery file to go once saved")
    say("Ctrl+S after Riapri asks for a name and saves the bytes kept; no recovery file is left")
    m.click("Form4", layout.FORM4, "Command3")
    m.expect_exit()
    check(kept_sets(m) is None, "ESCI after saving left a recovery file")
    m.s.start_again()
    # The plot whole, with no bar over its foot.
    plot = to_the_plot(m, locale_name)
    m.expect_plot(plot, settle=0.5, what="the plot after a clean save")
    words, _ = offer_bar(m)
    check(not words, f"a bar offers work after a clean save: {words!r}")
    say("after a clean save the next run offers nothing")
def ink_rows(shot, box):
    """How many rows of the box on the screenshot hold dark pixels: the height of its text."""
    x, y, width, height = box
    rows = 0
    for row_y in range(y, y + height):
        row = shot.row(row_y, x, x + width)
        if any(row[i] + row[i + 1] + row[i + 2] < 3 * 100 for i in range(0, len(row), 3)):
            rows += 1
    return rows


def scenario_construction_sets(m, locale_name):
    open_form3_by_keys(m, locale_name)
    m.click(FORM3_TITLE, layout.FORM3, "Command2")
    plot = form4_plot(m)
    m.expect_plot(plot, settle=0.3, what="Form4's first curve set")
    m.click("Form4", layout.FORM4, "Command5")
    bar = ConstructionBar(m)

    def chosen():
        found = [n["name"] for n in m.s.accessible_tree()
                 if n["window"] == "Form4" and n["role"] == "label" and n["showing"]
                 and (n["name"] or "").startswith("Insieme ")]
        return found[0] if len(found) == 1 else None

    def expect_set(text, what):
        wait_for(lambda: chosen() == text, 3,
                 lambda: f"{what}: the bar to say {text!r} (it says {chosen()!r})", interval=0.1)

    m.s.key("F5")
    wait_for(bar.shown, 5, "the construction's bar on the plot", interval=0.2)
    expect_set("Insieme 2 di 2", "F5")
    say("F5 plays the last of the two sets: the bar says \"Insieme 2 di 2\"")
    for keys, text in ((["bracketleft"], "Insieme 1 di 2"), (["ctrl+Next"], "Insieme 2 di 2"),
                       (["ctrl+Prior"], "Insieme 1 di 2"), (["bracketright"], "Insieme 2 di 2"),
                       (["bracketright"], "Insieme 2 di 2")):
        m.s.key(*keys)
        expect_set(text, " ".join(keys))
    say("[ and Ctrl+Page Up play the previous set, ] and Ctrl+Page Down the next")

    # A presenter's remote: Page Down is "next", Page Up "back".
    m.s.key("space")
    for keys, step in ((["Home"], 0), (["Next"], 10), (["Next"], 20), (["Prior"], 10),
                       (["Right"], 11), (["Left", "Left"], 9)):
        m.s.key(*keys)
        bar.expect_step(step, " ".join(keys))
    say("Page Down and Right go forward, Page Up and Left back")

    # The angle in large print over the plot: the bar's text, its letters more than twice as
    # tall on the screen, whole in the window and above the bar.
    m.s.key("End")
    bar.expect_step(180, "End")
    tree = [n for n in m.s.accessible_tree() if n["window"] == "Form4" and n["showing"]]
    banner = [n for n in tree if n["name"] == "Angolo del passo"]
    check(len(banner) == 1, f"{len(banner)} large angles shown")
    banner = banner[0]
    check(bar.angle() == angle_text(180), f"at the last step the bar says {bar.angle()!r}")
    angle = [n for n in tree if n["role"] == "label" and n["name"] == angle_text(180)][0]
    shot = m.s.screenshot()
    large, small = ink_rows(shot, banner["extents"]), ink_rows(shot, angle["extents"])
    check(small > 0 and large >= 2 * small,
          f"the large angle's text is {large} px tall, the bar's {small} px")
    slider = bar.node(ConstructionBar.SLIDER)["extents"]
    left, top, width, height = m.client("Form4")
    bx, by, bw, bh = banner["extents"]
    check(left <= bx and bx + bw <= left + width and top <= by and by + bh <= slider[1],
          f"the large angle at {banner['extents']} is not whole above the bar in the window")
    say(f"the angle in large print over the plot: {large} px of text against the bar's {small}")
    m.s.save_screenshot("large-angle")
    m.s.key("Escape")
    wait_for(lambda: not bar.shown(), 5, "the bar to go after Escape", interval=0.2)
    m.click("Form4", layout.FORM4, "Command3")
    m.expect_exit()


def press_close_button(m, title):
    """openbox's close button, at the right end of the window's title bar (19 px high)."""
    left, top, width, _ = m.client(title)
    m.s.click(left + width - 10, top - 10)


def scenario_close_buttons(m, locale_name):
    """The title bar's close button of every window ends the program as its "ESCI" does (the
    start window, which has none, too), and the plot's work is kept."""
    m.s.wait_accessible()
    m.wait_shown("Form1", maximised=False)
    press_close_button(m, "Form1")
    m.expect_exit()
    say("Form1's close button ends the program")
    m.s.start_again()
    open_form2(m)
    press_close_button(m, "Form2")
    m.expect_exit()
    say("Form2's close button ends the program")
    check(kept_sets(m) is None, "a recovery file without a plot")
    m.s.start_again()
    to_the_plot(m, locale_name)
    m.click("Form4", layout.FORM4, "Command1")
    m.wait_shown(FORM3_TITLE, maximised=True)
    press_close_button(m, FORM3_TITLE)
    m.expect_exit()
    check(kept_sets(m) == 1, f"the recovery file keeps {kept_sets(m)} sets, expected 1")
    say("Form3's close button, with the plot behind it, ends the program and keeps the plot's set")


def scenario_hot_exit_discard(m, locale_name):
    """"Scarta" removes the work kept; with --no-recovery nothing is offered and the file is
    left as it was."""
    to_the_plot(m, locale_name)
    m.click("Form4", layout.FORM4, "Command3")
    m.expect_exit()
    check(kept_sets(m) == 1, f"the recovery file keeps {kept_sets(m)} sets, expected 1")
    m.s.start_again()
    plot = to_the_plot(m, locale_name, offered=True)
    press(m, expect_offer(m, 1)["Scarta"])
    wait_for(lambda: kept_sets(m) is None, 0.9, "Scarta to remove the recovery file")
    m.expect_plot(plot, what="the plot once the bar has gone")
    say("Scarta removes the recovery file and the bar")
    m.click("Form4", layout.FORM4, "Command3")
    m.expect_exit()
    with open(recovery_file(m), "rb") as file:
        kept = file.read()
    m.s.start_again("--no-recovery")
    plot = to_the_plot(m, locale_name)
    m.click("Form4", layout.FORM4, "Command5")
    plot.calcola(START_VALUES, (0, 0, 0, 0), chords=False)
    m.expect_plot(plot, what="the second set")
    words, _ = offer_bar(m)
    check(not words, f"a bar offers work under --no-recovery: {words!r}")
    time.sleep(1.5)
    m.click("Form4", layout.FORM4, "Command3")
    m.expect_exit()
    with open(recovery_file(m), "rb") as file:
        check(file.read() == kept, "--no-recovery changed the recovery file")
    say("with --no-recovery nothing is offered and the recovery file is left as it was")


SCENARIOS = {
    "full_sequence": (scenario_full_sequence, "it_IT.UTF-8"),
    "activation": (scenario_activation, "en_US.UTF-8"),
    "locale_it": (scenario_locale, "it_IT.UTF-8"),
    "locale_en": (scenario_locale, "en_US.UTF-8"),
    "typed_bad_input": (scenario_typed_bad_input, "it_IT.UTF-8"),
    "construction": (scenario_construction, "it_IT.UTF-8"),
    "construction_sets": (scenario_construction_sets, "it_IT.UTF-8"),
    "minimised": (scenario_minimised, "it_IT.UTF-8"),
    "figure": (scenario_figure, "it_IT.UTF-8"),
    "figure_desktop_theme": (scenario_figure_desktop_theme, "en_US.UTF-8"),
    "export_dialog": (scenario_export_dialog, "it_IT.UTF-8"),
    "construction_file": (scenario_construction_file, "it_IT.UTF-8"),
    "undo": (scenario_undo, "it_IT.UTF-8"),
    "hot_exit": (scenario_hot_exit, "it_IT.UTF-8"),
    "hot_exit_discard": (scenario_hot_exit_discard, "it_IT.UTF-8"),
    "close_buttons": (scenario_close_buttons, "it_IT.UTF-8"),
}

# What a scenario's program runs with beyond the session's own environment.
PROGRAM_ENV = {
    "figure_desktop_theme": {"XDG_CURRENT_DESKTOP": "GNOME", "QT_QPA_PLATFORMTHEME": "gtk3"},
}


def locale_available(name):
    result = subprocess.run(["locale", "-a"], capture_output=True, text=True)
    wanted = name.lower().replace("utf-8", "utf8")
    return wanted in {line.strip().lower() for line in result.stdout.splitlines()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the morventa executable")
    parser.add_argument("--plot-calls", required=True,
                        help="the morventa_plot_calls tool: the construction's calls to expect")
    parser.add_argument("--scenario", required=True, choices=sorted(SCENARIOS))
    parser.add_argument("--artifacts", help="folder for screenshots of failures")
    parser.add_argument("--timeout", type=int, default=150, help="seconds for the whole scenario")
    args = parser.parse_args()
    plot_pixels.TOOL = args.plot_calls

    function, locale_name = SCENARIOS[args.scenario]
    if not locale_available(locale_name):
        print(f"FAIL {args.scenario}: locale {locale_name} is not installed "
              f"(scripts/setup.sh test generates it)", file=sys.stderr)
        return 1

    session = Session(args.program, locale_name, args.artifacts, args.scenario)
    session.program_env = PROGRAM_ENV.get(args.scenario, {})
    return drive(args.scenario, session, lambda s: function(Morventa(s), locale_name),
                 args.timeout)


if __name__ == "__main__":
    sys.exit(main())
