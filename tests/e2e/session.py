"""A private X display with a window manager, and the program running on it, driven from outside.

Everything here talks to the program the way a user's tools would: xdotool for the mouse and the
keyboard, xwininfo for window geometry, ImageMagick's import for screenshots, and AT-SPI (through
a helper process) for what the controls show. Every end-to-end and accessibility driver runs its
checks through this one module: Failure, check, wait_for and say, and drive() for the run.
"""

import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 1024

# How long a wait for what a user would see at once may take before it counts as not coming:
# on a loaded machine (the suite runs its scenarios side by side) a window or a repaint can take
# seconds. A wait ends as soon as its state shows, so passing runs take no longer for it.
PATIENCE = 10

NEEDED_TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "import", "dbus-daemon")


class Failure(Exception):
    """A check that did not hold; the message says what was expected and what was seen."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def say(text):
    """Reports a check that held."""
    print("ok -", text, flush=True)


def drive(name, session, play, timeout):
    """Runs play(session) with the session started, within timeout seconds, stopping everything
    again however it ends; prints PASS or FAIL with the name and returns the exit status."""
    def out_of_time(signum, frame):
        raise Failure(f"did not finish within {timeout} s")

    signal.signal(signal.SIGALRM, out_of_time)
    # Stopped from outside (a test's time-out): still stop everything started here.
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(f"FAIL {name}: stopped"))
    signal.alarm(timeout)
    started = time.monotonic()
    try:
        with session:
            play(session)
    except Failure as failure:
        print(f"FAIL {name}: {failure}", file=sys.stderr)
        return 1
    finally:
        signal.alarm(0)
    print(f"PASS {name} in {time.monotonic() - started:.1f} s")
    return 0


def wait_for(predicate, timeout, what, interval=0.05):
    """Polls until predicate() returns something true and returns it; fails after timeout.

    what names the awaited state; a callable gives it as seen at the time of the failure.
    """
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.1f} s waiting for "
                          f"{what() if callable(what) else what}")
        time.sleep(interval)


def _processes(field, values):
    """The processes whose /proc stat field (4 parent, 6 session) has one of the values."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                # The command name in parentheses may hold blanks; count from after it.
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[field - 3]) in values:
            found.append(int(entry))
    return found


def _signal(pids, number):
    for pid in pids:
        try:
            os.kill(pid, number)
        except ProcessLookupError:
            pass


def _reap():
    """Waits for every child left (orphans come here too), SIGKILL after 5 s."""
    deadline = time.monotonic() + 5
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            if time.monotonic() > deadline:
                _signal(_processes(4, [os.getpid()]), signal.SIGKILL)
                deadline = time.monotonic() + 5
            time.sleep(0.05)


class Screenshot:
    """The whole screen as packed RGB rows."""

    def __init__(self, width, height, data):
        self.width = width
        self.height = height
        self.data = data

    @classmethod
    def from_ppm(cls, blob):
        # P6 header: magic, width, height, maximum value, each followed by white space.
        fields = []
        position = 0
        while len(fields) < 4:
            while blob[position : position + 1].isspace():
                position += 1
            if blob[position : position + 1] == b"#":
                position = blob.index(b"\n", position) + 1
                continue
            end = position
            while not blob[end : end + 1].isspace():
                end += 1
            fields.append(blob[position:end])
            position = end
        position += 1
        if fields[0] != b"P6" or fields[3] != b"255":
            raise Failure(f"unexpected screenshot format {fields[0]!r} {fields[3]!r}")
        width, height = int(fields[1]), int(fields[2])
        data = blob[position : position + width * height * 3]
        if len(data) != width * height * 3:
            raise Failure("screenshot cut short")
        return cls(width, height, data)

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.data[at : at + 3])

    def row(self, y, x0=0, x1=None):
        x1 = self.width if x1 is None else x1
        start = (y * self.width + x0) * 3
        return self.data[start : start + (x1 - x0) * 3]

    def region(self, x, y, width, height):
        return b"".join(self.row(j, x, x + width) for j in range(y, y + height))


class Session:
    """Xvfb, openbox, a session bus and the program; all stopped again on leaving."""

    def __init__(self, program, locale, artifacts, name):
        self.program = os.path.abspath(program)
        self.locale = locale
        self.artifacts = artifacts
        self.name = name
        self.processes = []
        self.tmp = None
        self.env = None
        self.app = None
        self.app_log = None
        # What the session bus and the reader of the accessibility tree are run through: the
        # program's own user, where it is not the test's.
        self.run_as = []
        self.atspi_dump = os.path.join(HERE, "atspi_dump.py")
        # Added to the program's environment only.
        self.program_env = {}

    # -- lifetime -------------------------------------------------------------------------------

    def __enter__(self):
        missing = [tool for tool in NEEDED_TOOLS if shutil.which(tool) is None]
        check(not missing, f"missing tools (scripts/setup.sh installs them): {' '.join(missing)}")
        check(os.access(self.program, os.X_OK), f"program not found: {self.program}")
        self.tmp = tempfile.mkdtemp(prefix="morventa-e2e-")
        # Whatever a process started here leaves running when it ends (the services the session
        # bus starts) comes back to this process, to be stopped and reaped in stop() rather than
        # outlive the test.
        PR_SET_CHILD_SUBREAPER = 36
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        try:
            self._start_display()
            self._start_bus()
            self._start_window_manager()
            self._start_program()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, kind, value, traceback):
        if kind is not None and not isinstance(value, KeyboardInterrupt):
            self.save_screenshot("failure")
            output = self.program_output().strip()
            if output:
                print("the program's output:\n" + output, file=sys.stderr)
        self.stop()
        return False

    def _spawn(self, argv, **kwargs):
        # Each in a process group of its own, so that whatever it starts stops with it.
        process = subprocess.Popen(argv, start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def _start_display(self):
        read_end, write_end = os.pipe()
        log = open(os.path.join(self.tmp, "xvfb.log"), "wb")
        # -displayfd: the server picks a free display number and reports it once it is ready.
        self._spawn(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24", "-dpi", "96", "-nolisten", "tcp", "-noreset"],
            stdout=log, stderr=log, pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 15
        os.set_blocking(read_end, False)
        while not number.endswith(b"\n"):
            check(time.monotonic() < deadline, "Xvfb did not report a display within 15 s")
            check(self.processes[-1].poll() is None,
                  "Xvfb exited at start:\n" + self._read("xvfb.log"))
            try:
                chunk = os.read(read_end, 16)
            except BlockingIOError:
                time.sleep(0.02)
                continue
            check(chunk, "Xvfb closed its display pipe:\n" + self._read("xvfb.log"))
            number += chunk
        os.close(read_end)
        runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(runtime, 0o700)
        config = os.path.join(self.tmp, "config")
        os.mkdir(config)
        self.env = {
            key: value for key, value in os.environ.items()
            if not key.startswith(("LC_", "QT_", "DBUS_", "XDG_", "WAYLAND")) and key != "LANG"
        }
        self.env.update(
            DISPLAY=":" + number.decode().strip(),
            XDG_RUNTIME_DIR=runtime,
            # An empty configuration folder: openbox runs with its packaged defaults.
            XDG_CONFIG_HOME=config,
            # The program's recovery file and data go here, never to the user's own folders.
            XDG_STATE_HOME=os.path.join(self.tmp, "state"),
            XDG_DATA_HOME=os.path.join(self.tmp, "data"),
            LANG="C.UTF-8",
        )

    def _start_bus(self):
        process = self._spawn(
            [*self.run_as, "dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env)
        address = process.stdout.readline().decode().strip()
        check(address, "dbus-daemon printed no address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _start_window_manager(self):
        log = open(os.path.join(self.tmp, "openbox.log"), "wb")
        self._spawn(["openbox"], stdout=log, stderr=log, env=self.env)
        wait_for(lambda: "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                 check_status=False),
                 10, "openbox to manage the screen")

    def _start_program(self, *arguments):
        env = dict(self.env, LC_ALL=self.locale, QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **self.program_env)
        self.app_log = os.path.join(self.tmp, "program.log")
        log = open(self.app_log, "ab")
        self.app = self._spawn([self.program, *arguments], stdout=log, stderr=log, env=env)

    def start_again(self, *arguments):
        """Starts the program once more, in the same session, after the last run has ended."""
        check(not self.program_alive(), "the program is still running")
        self._start_program(*arguments)

    def stop(self):
        sessions = [process.pid for process in self.processes]
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                process.wait(timeout=5)
            if process.stdout is not None:
                process.stdout.close()
        self.processes = []
        # What they started in their sessions and left behind in a process group of its own.
        _signal(_processes(6, sessions), signal.SIGTERM)
        _reap()
        if self.tmp is not None:
            shutil.rmtree(self.tmp, ignore_errors=True)
            self.tmp = None

    def _read(self, name):
        try:
            with open(os.path.join(self.tmp, name), "r", errors="replace") as file:
                return file.read()
        except OSError:
            return ""

    def program_output(self):
        return self._read("program.log")

    # -- commands -------------------------------------------------------------------------------

    def run(self, argv, check_status=True, timeout=15, binary=False):
        try:
            result = subprocess.run(argv, env=self.env, capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{' '.join(argv)} did not finish within {timeout} s") from None
        if check_status and result.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed ({result.returncode}): "
                          f"{result.stderr.decode(errors='replace').strip()}")
        return result.stdout if binary else result.stdout.decode(errors="replace")

    def program_alive(self):
        return self.app.poll() is None

    def assert_alive(self):
        check(self.program_alive(),
              f"the program has ended (status {self.app.returncode}); its output:\n"
              + self.program_output())

    # -- windows --------------------------------------------------------------------------------

    def windows_named(self, title):
        # xdotool matches a regular expression; the titles here are plain words or a blank.
        escaped = "".join(c if c.isalnum() or c == " " else "\\" + c for c in title)
        out = self.run(["xdotool", "search", "--onlyvisible", "--name", f"^{escaped}$"],
                       check_status=False)
        return [int(line) for line in out.split()]

    def window(self, title, timeout=PATIENCE):
        found = wait_for(lambda: self.windows_named(title), timeout, f"a window titled {title!r}")
        check(len(found) == 1, f"{len(found)} windows titled {title!r}")
        return found[0]

    def active_window_title(self):
        out = self.run(["xdotool", "getactivewindow", "getwindowname"], check_status=False)
        return out[:-1] if out.endswith("\n") else out

    def wait_active(self, title, timeout=PATIENCE):
        wait_for(lambda: self.active_window_title() == title, timeout,
                 lambda: f"the active window to be {title!r} "
                         f"(it is {self.active_window_title()!r})")

    def window_state(self, window):
        """The window manager's view of the window: its _NET_WM_STATE atoms, and "Iconic" or
        "Normal" from WM_STATE."""
        out = self.run(["xprop", "-id", str(window), "_NET_WM_STATE", "WM_STATE"],
                       check_status=False)
        states = set()
        for line in out.splitlines():
            if line.startswith("_NET_WM_STATE(ATOM) ="):
                states.update(atom.strip() for atom in line.partition("=")[2].split(","))
            elif line.strip().startswith("window state:"):
                states.add(line.partition(":")[2].strip())
        return states

    def transient_for(self, window):
        """The window that the window manager keeps the given one over (WM_TRANSIENT_FOR), or
        None."""
        out = self.run(["xprop", "-id", str(window), "WM_TRANSIENT_FOR"], check_status=False)
        found = re.search(r"window id # (0x[0-9a-f]+)", out)
        return int(found.group(1), 16) if found else None

    def mapped(self, window):
        return "IsViewable" in self.run(["xwininfo", "-id", str(window)], check_status=False)

    def minimise(self, window):
        self.run(["xdotool", "windowminimize", str(window)])
        # openbox animates the frame down first and unmaps the window at the end.
        wait_for(lambda: "Iconic" in self.window_state(window) and not self.mapped(window),
                 PATIENCE, lambda: f"window {window} to be minimised "
                         f"(its state is {sorted(self.window_state(window))})")
        # For a moment after that openbox passes no click on to the windows below (seen in
        # about one try in three): give it the time a user would take anyway.
        time.sleep(0.5)

    def topmost(self, windows):
        """Of the given windows, the one the window manager stacks highest."""
        out = self.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"])
        stacking = [int(word.strip(","), 16) for word in out.partition("#")[2].split()]
        ours = [window for window in stacking if window in windows]
        return ours[-1] if ours else None

    def geometry(self, window):
        """The client area: absolute left, top, width and height."""
        out = self.run(["xwininfo", "-id", str(window)])
        values = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def wait_geometry(self, window, predicate, timeout, what):
        return wait_for(lambda: (lambda g: g if predicate(g) else None)(self.geometry(window)),
                        timeout, what)

    # -- input ----------------------------------------------------------------------------------

    # No --sync on mousemove: it waits for a motion that never comes when the pointer is already
    # there. The server handles the synthetic events in order anyway.
    def click(self, x, y, repeat=1):
        self.run(["xdotool", "mousemove", str(x), str(y), "click", "--repeat", str(repeat),
                  "--delay", "60", "1"])

    def key(self, *keys, delay=40):
        self.run(["xdotool", "key", "--delay", str(delay), *keys])

    def type(self, text):
        # A character with no key on the keyboard is typed by remapping a spare key for a moment;
        # the client may read the key with the map already restored, so give it time.
        delay = 150 if any(ord(c) > 127 for c in text) else 8
        if text:
            self.run(["xdotool", "type", "--delay", str(delay), "--", text], timeout=120)

    def replace_text(self, place, text):
        """Clicks into a text box, selects what it holds and types the new text over it."""
        x, y = place.centre
        self.click(x, y)
        self.key("ctrl+a", "BackSpace")
        self.type(text)

    # -- reading back ---------------------------------------------------------------------------

    def screenshot(self):
        blob = self.run(["import", "-window", "root", "-depth", "8", "ppm:-"], binary=True)
        return Screenshot.from_ppm(blob)

    def save_screenshot(self, label):
        if not self.artifacts or self.env is None:
            return
        try:
            os.makedirs(self.artifacts, exist_ok=True)
            path = os.path.join(self.artifacts, f"{self.name}-{label}.png")
            self.run(["import", "-window", "root", path], timeout=10)
            print(f"screenshot saved: {path}", file=sys.stderr)
        except Exception:  # noqa: BLE001 - a missing screenshot must not hide the real failure
            pass

    def accessible_tree(self):
        """Every accessible object of the program, through AT-SPI: a list of dicts."""
        out = subprocess.run([*self.run_as, sys.executable, self.atspi_dump],
                             env=self.env, capture_output=True, timeout=20)
        if out.returncode != 0:
            raise Failure("reading AT-SPI failed: " + out.stderr.decode(errors="replace"))
        return json.loads(out.stdout)

    def wait_accessible(self, timeout=15):
        wait_for(lambda: any(node["depth"] == 1 for node in self.accessible_tree()), timeout,
                 "the program to appear on the accessibility bus", interval=0.3)
