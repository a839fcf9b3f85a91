#!/usr/bin/python3
"""MORVENTA under Wayland compositors nested in the test's own Xvfb.

    run_wayland.py --program build/morventa --compositor mutter --platform wayland

The compositor runs as a window of a private Xvfb (mutter --nested, kwin_wayland --x11-display,
weston's and sway's X11 backends); the program runs in it natively (QT_QPA_PLATFORM=wayland) or
through the compositor's XWayland (QT_QPA_PLATFORM=xcb). Mouse clicks and key presses go through
xdotool into the compositor's window, so the compositor handles them as a user's; which window
is active is read through AT-SPI, which window is in front and how many curve sets the plot
shows from screenshots (under sway, where it shows it, from sway itself).
"""

import argparse
import fcntl
import json
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import layout  # noqa: E402
from session import PATIENCE, Failure, Session, check, drive, say, wait_for  # noqa: E402

FORM3_TITLE = " "
BOX_TITLE = "MORVENTA"
# The first fifteen colours of the program's palette, by index.
PALETTE = [(0, 0, 0), (0, 0, 128), (0, 128, 0), (0, 128, 128), (128, 0, 0), (128, 0, 128),
           (128, 128, 0), (192, 192, 192), (128, 128, 128), (0, 0, 255), (0, 255, 0),
           (0, 255, 255), (255, 0, 0), (255, 0, 255), (255, 255, 0)]
# Qt's own window decoration, drawn by the program under Wayland: border and title bar.
DECORATION_LEFT, DECORATION_TOP = 3, 30
# The keys each compositor switches to the window before and back with. sway switches by the
# order of its tabs, where a window mapped anew comes last: the plot last, the entry window before.
SWITCH_KEYS = {"kwin": ("alt+Tab", "alt+Tab"), "mutter": ("alt+Tab", "alt+Tab"),
               "sway": ("alt+shift+Tab", "alt+Tab"), "weston": ("super+Tab", "super+Tab")}
# sway refuses to run as root: a test run as root runs it, the session bus, the program and the
# reader of its accessibility tree as this user, created for the purpose.
SWAY_USER = "morventa-e2e"
# One window in front of the others, as on a stacking desktop, and alt+Tab to switch.
SWAY_CONFIG = """output X11-1 resolution 1280x1024
xwayland force
workspace_layout tabbed
bindsym Mod1+Shift+Tab focus left
bindsym Mod1+Tab focus right
focus_follows_mouse no
mouse_warping none
exec echo "$WAYLAND_DISPLAY $DISPLAY $SWAYSOCK" >"$XDG_RUNTIME_DIR/ready"
"""


def grey_run(row, length):
    """The first pixel of a row of packed RGB where `length` pixels of the window colour start
    (a light grey, a shade or two apart from one compositor to the other)."""
    for found in re.finditer(rb"(?:([\xea-\xf1])\1\1){%d}" % length, row):
        if found.start() % 3 == 0:
            return found.start() // 3
    return None

# Prints, on one line after the tag, each window that has the caption (as kwin keeps it, with its
# blanks simplified): its buffer's area, the caption of the window it is transient for, and the
# top of its frame.
KWIN_WINDOWS_SCRIPT = """
const shown = workspace.clientList().filter(w => w.caption === CAPTION).map(w => {
    const area = w.bufferGeometry;
    return [[area.x, area.y, area.width, area.height],
            w.transientFor ? w.transientFor.caption : null, w.frameGeometry.y];
});
print(TAG + ": " + JSON.stringify(shown));
"""


class NestedSession(Session):
    """Xvfb, a session bus, a nested Wayland compositor and the program inside it."""

    def __init__(self, program, compositor, platform, artifacts):
        super().__init__(program, "it_IT.UTF-8", artifacts, f"wayland-{compositor}-{platform}")
        self.compositor = compositor
        self.platform = platform
        self.xwayland = None
        self.wayland_display = "wayland-0"
        self.kwin_queries = 0

    def _start_bus(self):
        if self.compositor == "sway" and os.geteuid() == 0:
            self.run_as = self._unprivileged()
        super()._start_bus()

    def _unprivileged(self):
        """The command prefix that runs a program as SWAY_USER, with the runtime folder its."""
        # Under a lock: the two sway tests run side by side, and while one's useradd is midway
        # the other finds the user already there (its own useradd says so) before that useradd
        # has finished, and its session bus then fails to start.
        with open(os.path.join(tempfile.gettempdir(), SWAY_USER + ".lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            try:
                user = pwd.getpwnam(SWAY_USER)
            except KeyError:
                made = subprocess.run(["useradd", "--system", "--no-create-home", "--shell",
                                       "/usr/sbin/nologin", SWAY_USER], capture_output=True)
                check(made.returncode == 0,
                      "useradd " + SWAY_USER + " failed:\n" + made.stderr.decode(errors="replace"))
                user = pwd.getpwnam(SWAY_USER)
        os.chmod(self.tmp, 0o711)
        runtime = self.env["XDG_RUNTIME_DIR"]
        os.chown(runtime, user.pw_uid, user.pw_gid)
        self.env["HOME"] = runtime
        # The program keeps its recovery file and settings there: the user must own them.
        for key in ("XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"):
            os.makedirs(self.env[key], exist_ok=True)
            os.chown(self.env[key], user.pw_uid, user.pw_gid)
        # The checkout may lie where only root gets in (under /root): the user runs copies.
        staged = os.path.join(self.tmp, "bin")
        os.mkdir(staged)
        self.program = shutil.copy(self.program, staged)
        self.atspi_dump = shutil.copy(self.atspi_dump, staged)
        for path, mode in ((staged, 0o755), (self.program, 0o755), (self.atspi_dump, 0o644)):
            os.chmod(path, mode)
        return ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups",
                "--"]

    def _start_window_manager(self):
        log = open(os.path.join(self.tmp, "compositor.log"), "wb")
        if self.compositor == "sway":
            self._start_sway(log)
            return
        if self.compositor == "kwin":
            self._start_kwin(log)
            return
        if self.compositor == "mutter":
            env = dict(self.env, MUTTER_DEBUG_DUMMY_MODE_SPECS="1280x1024")
            argv = ["mutter", "--wayland", "--nested"]
            ready = r"Using public X11 display (:\d+)"
        else:
            env = dict(self.env)
            argv = ["weston", "--backend=x11-backend.so", "--use-pixman", "--idle-time=0",
                    "--xwayland", "--width=1280", "--height=1000", "--socket=wayland-0"]
            ready = r"xserver listening on display (:\d+)"
        self._spawn(argv, stdout=log, stderr=log, env=env)
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "wayland-0")

        def started():
            check(self.processes[-1].poll() is None,
                  f"{self.compositor} exited:\n" + self._read("compositor.log"))
            found = re.search(ready, self._read("compositor.log"))
            return found.group(1) if found and os.path.exists(socket) else None

        self.xwayland = wait_for(started, 20, f"{self.compositor} to start")
        if self.compositor == "weston":
            # weston's X11 backend follows the pointer only once it has entered its window:
            # start from the strip of the screen below it.
            self.run(["xdotool", "mousemove", "5", "1015"])

    def _start_kwin(self, log):
        # kwin_wayland carries the file capability cap_sys_resource (for real-time scheduling),
        # which a container's bounding set may lack, and then the file cannot be run at all: a
        # copy carries none.
        binary = os.path.join(self.tmp, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), binary)
        ready = os.path.join(self.tmp, "ready")
        # Started once kwin and its XWayland are up, with their displays in its environment.
        report = os.path.join(self.tmp, "report")
        with open(report, "w") as file:
            file.write(f'#!/bin/sh\necho "$WAYLAND_DISPLAY $DISPLAY" >{ready}\n')
        os.chmod(report, 0o755)
        self._spawn([binary, "--x11-display", self.env["DISPLAY"], "--socket", "wayland-0",
                     "--xwayland", "--width", "1280", "--height", "1024", "--no-lockscreen",
                     report], stdout=log, stderr=log, env=self.env)

        def started():
            check(self.processes[-1].poll() is None,
                  "kwin exited:\n" + self._read("compositor.log"))
            try:
                with open(ready) as file:
                    names = file.read().split()
            except OSError:
                return None
            return names if len(names) == 2 else None

        self.wayland_display, self.xwayland = wait_for(started, 20, "kwin to start")

    def _start_sway(self, log):
        config = os.path.join(self.tmp, "sway.conf")
        with open(config, "w") as file:
            file.write(SWAY_CONFIG)
        os.chmod(config, 0o644)
        env = dict(self.env, WLR_BACKENDS="x11", WLR_RENDERER="pixman")
        self._spawn([*self.run_as, "sway", "--config", config], stdout=log, stderr=log, env=env)
        ready = os.path.join(self.env["XDG_RUNTIME_DIR"], "ready")

        def started():
            check(self.processes[-1].poll() is None,
                  "sway exited:\n" + self._read("compositor.log"))
            try:
                with open(ready) as file:
                    names = file.read().split()
            except OSError:
                return None
            return names if len(names) == 3 else None

        self.wayland_display, self.xwayland, self.sway_socket = wait_for(started, 20,
                                                                          "sway to start")

    def _start_program(self):
        env = dict(self.env, LC_ALL=self.locale, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   WAYLAND_DISPLAY=self.wayland_display)
        if self.platform == "wayland":
            env["QT_QPA_PLATFORM"] = "wayland"
            del env["DISPLAY"]
        else:
            env.update(self.xwayland_env())
            env["QT_QPA_PLATFORM"] = "xcb"
        self.app_log = os.path.join(self.tmp, "program.log")
        log = open(self.app_log, "wb")
        self.app = self._spawn([*self.run_as, self.program], stdout=log, stderr=log, env=env)


    def xwayland_env(self):
        """What an X client of the compositor's XWayland needs: its display, and under mutter
        the key it asks for."""
        env = dict(self.env, DISPLAY=self.xwayland)
        runtime = self.env["XDG_RUNTIME_DIR"]
        keys = [name for name in os.listdir(runtime) if name.startswith(".mutter-Xwaylandauth")]
        if keys:
            env["XAUTHORITY"] = os.path.join(runtime, keys[0])
        return env

    def sway_client_area(self, title=None):
        """Left and top of the client area of the window sway shows, named title (or of the
        tiled window it shows)."""
        tree = json.loads(self.run(["swaymsg", "--socket", self.sway_socket, "--raw", "--type",
                                    "get_tree"]))
        shown = []

        def walk(node):
            if (node.get("name") == title or title is None and node["type"] == "con") and \
                    node.get("visible") and not node.get("nodes"):
                shown.append((node["rect"]["x"] + node["window_rect"]["x"],
                              node["rect"]["y"] + node["window_rect"]["y"]))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(tree)
        return shown[0] if len(shown) == 1 else None

    def x_window(self, title):
        """The one X window titled title on the compositor's XWayland screen: its area (left,
        top, width, height) and the title of the window it is transient for; None while there is
        not exactly one."""
        env = self.xwayland_env()

        def run(*argv):
            return subprocess.run(argv, env=env, capture_output=True, text=True).stdout

        escaped = "".join(c if c.isalnum() or c == " " else "\\" + c for c in title)
        found = run("xdotool", "search", "--onlyvisible", "--name", f"^{escaped}$").split()
        if len(found) != 1:
            return None
        values = dict(line.strip().partition(":")[::2]
                      for line in run("xwininfo", "-id", found[0]).splitlines() if ":" in line)
        area = tuple(int(values[key].strip()) for key in (
            "Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
        owner = re.search(r"window id # (0x[0-9a-f]+)", run("xprop", "-id", found[0],
                                                              "WM_TRANSIENT_FOR"))
        owner_title = run("xdotool", "getwindowname", owner.group(1))[:-1] if owner else None
        return {"area": area, "owner": owner_title}

    def x_client_area(self, title):
        """Left and top of an X client's area on the compositor's XWayland screen, or None while
        there is not exactly one such window."""
        window = self.x_window(title)
        return window["area"][:2] if window else None

    def kwin_window(self, title):
        """The one native window named title as kwin shows it: its client area (left, top,
        width, height) and the caption of the window it is transient for; None while there is not
        exactly one.

        A Wayland window's buffer is its client area; kwin draws the title bar and the borders of
        its decoration (Breeze on a KDE desktop, none where no decoration is installed) around it.
        kwin tells it to one of its scripts, which prints it on kwin's output."""
        self.kwin_queries += 1
        tag = f"morventa-query-{self.kwin_queries}"
        script = os.path.join(self.tmp, tag + ".js")
        with open(script, "w") as file:
            file.write(KWIN_WINDOWS_SCRIPT.replace("TAG", json.dumps(tag))
                       .replace("CAPTION", json.dumps(" ".join(title.split()))))
        self.kwin_call("loadScript", "string:" + script, "string:" + tag)
        try:
            self.kwin_call("start")
            answer = wait_for(lambda: re.search(rf"{tag}: (.*)$", self._read("compositor.log"),
                                                re.MULTILINE),
                              PATIENCE, "kwin's script to answer", interval=0.02)
        finally:
            self.kwin_call("unloadScript", "string:" + tag)
        shown = json.loads(answer.group(1))
        if len(shown) != 1:
            return None
        area, owner, frame_top = shown[0]
        return {"area": tuple(area), "owner": owner, "title_bar": area[1] - frame_top}

    def kwin_client_area(self, title):
        window = self.kwin_window(title)
        return window["area"][:2] if window else None

    def kwin_call(self, method, *arguments):
        self.run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting",
                  "org.kde.kwin.Scripting." + method, *arguments])


class Program:
    """The running program as a user meets it inside the compositor."""

    def __init__(self, session):
        self.s = session
        self.sets = 0

    # -- what AT-SPI tells --------------------------------------------------------------------

    def frames(self):
        return [node for node in self.s.accessible_tree() if node["depth"] == 1]

    def active(self):
        names = [node["name"] for node in self.frames() if node["active"]]
        return names[0] if len(names) == 1 else None

    def wait_active(self, title, timeout=PATIENCE):
        wait_for(lambda: self.active() == title, timeout,
                 lambda: f"{title!r} to be the active window (it is {self.active()!r})",
                 interval=0.2)

    def focused(self, title):
        found = [node["name"] for node in self.s.accessible_tree()
                 if node["window"] == title and node["focused"] and node["depth"] >= 2]
        return found[0] if found else None

    # -- where the window in front lies -------------------------------------------------------

    def origin(self, title):
        """The screen position of the client area of the window in front, named title."""
        if self.s.platform == "xcb" and self.s.compositor in ("kwin", "mutter"):
            return wait_for(lambda: self.s.x_client_area(title), PATIENCE,
                            f"one X window titled {title!r}", interval=0.2)
        if self.s.compositor == "kwin":
            return wait_for(lambda: self.s.kwin_client_area(title), PATIENCE,
                            f"kwin to show {title!r}", interval=0.2)
        if self.s.compositor == "sway":
            return wait_for(lambda: self.s.sway_client_area(title), PATIENCE,
                            f"sway to show {title!r}", interval=0.2)
        # Under Wayland the program does not know where its windows are, mutter tells no
        # client, and weston does not tell X clients where it shows them: find the window on
        # the screen, the first long run of the window colour from the top (its shade differs
        # from one compositor to the other), below Qt's own decoration if it draws one.
        client_side = self.s.platform == "wayland"
        margin_left, margin_top = (DECORATION_LEFT, DECORATION_TOP) if client_side else (0, 0)
        # The window in front is the one as wide as the named one's client area: until the
        # compositor shows it, the screen may still show the one before.
        width = [node for node in self.frames() if node["name"] == title][0]["extents"][2]

        def find():
            shot = self.s.screenshot()
            for y in range(shot.height - 8):
                if grey_run(shot.row(y), width - 10) is not None:
                    # The rounded corner: the frame's left edge shows a few rows further down.
                    left = min(grey_run(shot.row(y + k), 50) or shot.width for k in range(8))
                    return left + margin_left, y + margin_top
            return None

        return wait_for(find, PATIENCE, f"{title!r} ({width} pixels wide) to show on the screen",
                        interval=0.2)

    def click(self, title, table, name):
        x, y = layout.place(table, name, self.origin(title)).centre
        self.s.click(x, y)

    def press_by_keyboard(self, title, name):
        """Moves the focus with Tab to the named button and presses it with Space."""
        focused = self.focused(title)
        for _ in range(12):
            if focused == name:
                self.s.key("space")
                return
            self.s.key("Tab")
            before = focused
            focused = wait_for(lambda: (lambda f: f if f != before else None)(self.focused(title)),
                               PATIENCE, f"Tab to move the focus on {title!r} from {before!r}",
                               interval=0.1)
        raise Failure(f"Tab never reached {name!r} on {title!r}")

    # -- the plot -----------------------------------------------------------------------------

    def colours_on_plot(self):
        """How many pixels of each palette colour the plot window in front shows."""
        if self.s.compositor == "sway":
            # Whichever window is in front: each fills the same place.
            left, top = wait_for(self.s.sway_client_area, PATIENCE, "sway to show a window")
        else:
            left, top = self.origin("Form4")
        width, height = 1280 - left, 1024 - top
        shot = self.s.screenshot()
        counts = [0] * len(PALETTE)
        # Black and the two greys are the axes' and the controls' colours too.
        wanted = {bytes(c): i for i, c in enumerate(PALETTE) if i not in (0, 7, 8)}
        for y in range(top, top + height, 2):
            row = shot.row(y, left, left + width)
            for x in range(0, len(row), 6):
                index = wanted.get(row[x:x + 3])
                if index is not None:
                    counts[index] += 1
        return counts

    def expect_sets(self, sets, settle=0.3, what="the plot"):
        """The plot in front shows the dots of its latest set, in colour `sets`, and no other.

        Each set is drawn in the next colour, so a set drawn too many shows here as the wrong
        colour however late it came, at the latest by the next call: the settling time is short
        but for the last call."""
        def seen():
            counts = self.colours_on_plot()
            others = {i: n for i, n in enumerate(counts) if n and i != sets}
            return counts[sets] > 30 and not others, counts

        wait_for(lambda: seen()[0], PATIENCE, lambda: f"{what}: {sets} sets (colours seen: "
                 f"{ {i: n for i, n in enumerate(seen()[1]) if n} })", interval=0.3)
        time.sleep(settle)
        ok, counts = seen()
        check(ok, f"{what}: after settling the colours are "
              f"{ {i: n for i, n in enumerate(counts) if n} }, expected only {sets}")

    def plot_in_front(self):
        # The dark colours of the sets drawn so far; the entry window's title is light red.
        return sum(self.colours_on_plot()[1:7]) > 30

    def expect_front(self, title):
        self.wait_active(title)
        frame = [node for node in self.frames() if node["name"] == title][0]
        # The output is 1280 pixels wide; the window's frame takes a few of them.
        check(frame["extents"][2] >= 1260,
              f"{title!r} is not maximised: its client area is {frame['extents']}")
        if title == "Form4":
            wait_for(self.plot_in_front, PATIENCE, "the plot to be in front")
        else:
            wait_for(lambda: not self.plot_in_front(), PATIENCE,
                     f"{title!r} to be in front of the plot (the plot still shows)")

    def expect_over(self, owner):
        """Where the compositor tells it, the message box is transient for its window and shown
        over that window's middle. (mutter 43 tells no native client, and places a native
        window as a dialog over its parent only when it is marked modal through GTK's own
        protocol, which Qt 6.4 does not speak: there the box opens where a new window would.)"""
        if self.s.platform == "xcb" and self.s.compositor in ("kwin", "mutter"):
            find = self.s.x_window
        elif self.s.compositor == "kwin":
            find = self.s.kwin_window
        else:
            return
        box = wait_for(lambda: find(BOX_TITLE), PATIENCE, "the message box's window", interval=0.2)
        window = wait_for(lambda: find(owner), PATIENCE, f"{owner!r}'s window", interval=0.2)
        check(" ".join((box["owner"] or "").split()) == " ".join(owner.split()),
              f"the message box is transient for {box['owner']!r}, not for {owner!r}")
        left, top, width, height = window["area"]
        box_left, box_top, box_width, box_height = box["area"]
        dx = box_left + box_width / 2 - (left + width / 2)
        dy = box_top + box_height / 2 - (top + height / 2)
        check(abs(dx) <= width / 4 and abs(dy) <= height / 4,
              f"the message box at {box['area']} is not over the middle of {owner!r} at "
              f"{window['area']}")

    def box_colour(self, title, name):
        """The colour inside a text box of the entry window, near its right edge."""
        place = layout.place(layout.FORM3, name, self.origin(title))
        return self.s.screenshot().pixel(place.right - 5, place.top + place.height // 2)

    def expect_message(self, text, owner):
        self.wait_active(BOX_TITLE)
        if os.environ.get("MORVENTA_BOX_SHOT"):
            time.sleep(0.5)
            self.s.save_screenshot("box")
        self.expect_over(owner)
        labels = [n["text"] or n["name"] for n in self.s.accessible_tree()
                  if n["window"] == BOX_TITLE and n["role"] == "label" and (n["text"] or n["name"])]
        check(labels == [text], f"message box says {labels!r}, expected {[text]!r}")
        self.s.key("Return")
        wait_for(lambda: not any(n["name"] == BOX_TITLE for n in self.frames()), PATIENCE,
                 "the message box to close", interval=0.2)


def play(p, compositor):
    s = p.s
    s.wait_accessible(timeout=30)
    p.wait_active("Form1")
    if compositor == "kwin" and s.platform == "wayland":
        # Breeze's on a KDE desktop (scripts/setup.sh installs it); none without a decoration.
        title_bar = wait_for(lambda: s.kwin_window("Form1"), PATIENCE, "kwin to show Form1",
                             interval=0.2)["title_bar"]
        say(f"kwin draws a title bar {title_bar} pixels high over the start window")
    p.click("Form1", layout.FORM1, "Command1")
    p.wait_active("Form2")
    s.key(*["Right"] * 9)
    wait_for(lambda: any(n["window"] == "Form2" and n["role"] == "text" and n["text"] == "0,71"
                         for n in s.accessible_tree()), 5, "the factor 0,71", interval=0.2)
    p.click("Form2", layout.FORM2, "Command1")
    p.wait_active(FORM3_TITLE)
    p.click(FORM3_TITLE, layout.FORM3, "Command2")
    p.expect_front("Form4")
    p.expect_sets(1, what="the first showing of the plot")
    say("the first showing of each window comes to the front; the plot shows one set")

    p.click("Form4", layout.FORM4, "Command1")
    p.expect_front(FORM3_TITLE)
    say("RIPRENDI i dati by a click: the entry window in front and active")

    p.click(FORM3_TITLE, layout.FORM3, "Text1")
    s.key("ctrl+a", "BackSpace", "x")
    p.click(FORM3_TITLE, layout.FORM3, "Command2")
    p.expect_message("VALa non \u00e8 un numero", FORM3_TITLE)
    p.wait_active(FORM3_TITLE)
    time.sleep(1.0)
    check(p.box_colour(FORM3_TITLE, "Text1") == (255, 0, 0),
          f"Text1 is {p.box_colour(FORM3_TITLE, 'Text1')} after the message box closed, not red "
          f"(an Activate ran)")
    p.click(FORM3_TITLE, layout.FORM3, "Text1")
    s.key("BackSpace", "8", "6")
    say("closing the entry window's message box runs no Activate: Text1 stays red")
    p.press_by_keyboard(FORM3_TITLE, "AVANTI")
    p.expect_front("Form4")
    p.expect_sets(2, what="the plot shown again by a key")
    say("AVANTI by the keyboard: the plot in front and active, one more set")
    p.press_by_keyboard("Form4", "RIPRENDI i dati")
    p.expect_front(FORM3_TITLE)
    say("RIPRENDI i dati by the keyboard: the entry window in front and active")
    p.click(FORM3_TITLE, layout.FORM3, "Command2")
    p.expect_front("Form4")
    p.expect_sets(3, what="the plot shown again by a click")
    say("AVANTI by a click: the plot in front and active, one more set")

    away, back = SWITCH_KEYS[compositor]
    s.key(away)
    p.wait_active(FORM3_TITLE)
    s.key(back)
    p.expect_front("Form4")
    p.expect_sets(4, what="the plot after the user switched to it")
    say(f"{away} away and {back} back: one more set, the user's own activation")

    p.click("Form4", layout.FORM4, "Text1")
    s.key("ctrl+a", "BackSpace", "x")
    p.click("Form4", layout.FORM4, "Command5")
    p.expect_message("Incremento OA non \u00e8 un numero", "Form4")
    p.wait_active("Form4")
    p.expect_sets(5, settle=1.5, what="the plot after the message box closed")
    say("a message box closing runs no Activate: only the set that TRACCIA LE CURVE drew")

    if compositor == "sway":
        # The compositor's own close (what its key binding does), for the native window and the
        # XWayland one alike: it ends the program as ESCI does, and keeps the plot's sets.
        s.run(["swaymsg", "--socket", s.sway_socket, '[title="^Form4$"] kill'])
        how = "sway's close of the plot window"
    else:
        p.click("Form4", layout.FORM4, "Command3")
        how = "ESCI"
    try:
        status = s.app.wait(timeout=PATIENCE)
    except subprocess.TimeoutExpired:
        raise Failure(f"the program was still running {PATIENCE} s after {how}") from None
    check(status == 0, f"the program ended with status {status}")
    output = s.program_output().strip()
    check(not output, "the program wrote on its output:\n" + output)
    kept = os.path.join(s.tmp, "state", "MORVENTA", "recovery.morventa")
    with open(kept, encoding="utf-8") as file:
        sets = sum(line.startswith("set ") for line in file)
    check(sets == 5, f"the recovery file keeps {sets} sets, expected 5")
    say(f"{how} ends the program with status 0, nothing printed, the five sets kept")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--compositor", required=True, choices=sorted(SWITCH_KEYS))
    parser.add_argument("--platform", required=True, choices=("wayland", "xcb"))
    parser.add_argument("--artifacts")
    parser.add_argument("--timeout", type=int, default=150)
    args = parser.parse_args()
    session = NestedSession(args.program, args.compositor, args.platform, args.artifacts)
    return drive(f"{args.compositor} {args.platform}", session,
                 lambda s: play(Program(s), args.compositor), args.timeout)


if __name__ == "__main__":
    sys.exit(main())
