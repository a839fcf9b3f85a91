"""Reads the running program through AT-SPI, as a screen reader does, under Xvfb with openbox.

Every window must show as a frame named by its caption and every control in it must be found by
its name and role; the flow through the four windows is driven through AT-SPI alone (button
actions, the scroll bar's value), a message box must show as an alert with its text and OK, and
"ESCI" must end the program.

    /usr/bin/python3 atspi_test.py PATH_TO_MORVENTA

It starts its own X server (on a display number the server picks), window manager and session
bus, and stops all of them and everything the bus started when it ends, also on failure.
"""

import ctypes
import os
import signal
import subprocess
import sys
import time

PROGRAM = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else None

# Each window's caption and the controls a reader must find in it, as (role, name).
FORM1 = ("Form1", [
    (None, "PROGRAMMA: MORVENTA"),
    ("push button", "AVANTI"),
])
FORM2 = ("Form2", [
    ("label", "Per calibrare l' impostazione corretta della risoluzione dello SCHERMO"),
    ("scroll bar", "Fattore di calibrazione"),
    ("push button",
     "KLICCARE  sulla barra di scorrimento fino a che la figura  risulti una CIRCONFERENZA"),
    ("text", "Valore del fattore di calibrazione"),
    ("push button", "OK - continua"),
    ("push button", "ESCI"),
    (None, "Figura di calibrazione"),
])
FORM3 = (" ", [
    ("label", "IMPOSTARE I VALORI DELLE COSTANTI"),
    ("label", "Valore  di OA"),
    ("text", "Valore  di OA"),
    ("label", "Angolo di OA con l'asse X"),
    ("text", "Angolo di OA con l'asse X"),
    ("label", "Valore di AB"),
    ("text", "Valore di AB"),
    ("label", "Angolo di AB con l'asse X"),
    ("text", "Angolo di AB con l'asse X"),
    ("push button", "ESCI"),
    ("push button", "AVANTI"),
])
FORM4 = ("Form4", [
    (None, "Per  0  incremento nullo di ALFA"),
    ("label", "Incremento angolo  t1"),
    ("text", "Incremento angolo  t1"),
    ("label", "Incremento angolo  t2"),
    ("text", "Incremento angolo  t2"),
    (None, "Punto di inizio di AB"),
    ("label", "Asse  X"),
    ("text", "Asse  X"),
    ("label", "Asse Y"),
    ("text", "Asse Y"),
    ("label", "OA inizia dall' Origine (0,0).         Per X=0 e Y=0                     "
              "AB inizia dal punto A."),
    ("push button", "RIPRENDI i dati"),
    ("push button", "Traccia le linee tra le curve di I\u00b0 livello"),
    ("push button", "         Cancella             gli ultimi dati  "),
    ("push button", "TRACCIA LE CURVE"),
    ("push button", "ESCI"),
    (None, "Grafico delle curve"),
])


class Failure(Exception):
    pass


def wait_for(what, probe, timeout=10.0):
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.1)


class Session:
    """Xvfb, a session bus and openbox; stop() ends them and whatever the bus activated."""

    def __init__(self):
        # Whatever the bus starts and leaves behind when it ends comes back to this process, to be
        # stopped and reaped here rather than outliving the test.
        PR_SET_CHILD_SUBREAPER = 36
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        self.processes = []
        self.bus_session = None
        self.env = dict(os.environ)
        for name in ("QT_SCALE_FACTOR", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"):
            self.env.pop(name, None)

    def start(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        self.processes.append(xvfb)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            display = pipe.readline().strip()
        if not display:
            raise Failure("Xvfb did not start")
        self.env["DISPLAY"] = ":" + display

        read_end, write_end = os.pipe()
        bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=%d" % write_end],
            pass_fds=[write_end], env=self.env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        self.processes.append(bus)
        # The services the bus starts (the accessibility bus and registry) stay in its session.
        self.bus_session = bus.pid
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            address = pipe.readline().strip()
        if not address:
            raise Failure("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

        self.processes.append(subprocess.Popen(
            ["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True))
        wait_for("the window manager", lambda: subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
            capture_output=True, text=True).stdout.count("window id") > 0)

    def spawn(self, argv, extra_env):
        env = dict(self.env)
        env.update(extra_env)
        process = subprocess.Popen(argv, env=env, start_new_session=True)
        self.processes.append(process)
        return process

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if self.bus_session is not None:
            self._end_session(self.bus_session)
        self._reap()

    @staticmethod
    def _processes(field, value):
        """The processes whose /proc stat field (4 parent, 6 session) has the value."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % entry) as stat:
                    # The command name in parentheses may hold blanks; count from after it.
                    fields = stat.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[field - 3]) == value:
                found.append(int(entry))
        return found

    @staticmethod
    def _signal(pids, number):
        for pid in pids:
            try:
                os.kill(pid, number)
            except ProcessLookupError:
                pass

    def _end_session(self, sid):
        self._signal(self._processes(6, sid), signal.SIGTERM)

    def _reap(self):
        deadline = time.monotonic() + 5
        while True:
            try:
                pid, _ = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                return
            if pid == 0:
                if time.monotonic() > deadline:
                    # Still running after SIGTERM: every remaining child gets SIGKILL.
                    self._signal(self._processes(4, os.getpid()), signal.SIGKILL)
                    deadline = time.monotonic() + 5
                time.sleep(0.05)


def descendants(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


class Reader:
    """The program as an assistive technology sees it."""

    def __init__(self, pyatspi):
        self.pyatspi = pyatspi

    def application(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "MORVENTA":
                return app
        return None

    def window(self, role, caption):
        app = self.application()
        if app is None:
            return None
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window is not None and window.getRoleName() == role and window.name == caption:
                return window
        return None

    def frame(self, caption):
        return self.window("frame", caption)

    def active_frame(self, caption):
        window = self.frame(caption)
        if window is not None and window.getState().contains(self.pyatspi.STATE_ACTIVE):
            return window
        return None

    @staticmethod
    def control(window, role, name):
        for node in descendants(window):
            if node.name == name and (role is None or node.getRoleName() == role):
                return node
        return None

    def check_window(self, expected):
        caption, controls = expected
        window = wait_for("the frame named %r to become active" % caption,
                          lambda: self.active_frame(caption))
        missing = [(role, name) for role, name in controls
                   if self.control(window, role, name) is None]
        if missing:
            found = [(node.getRoleName(), node.name) for node in descendants(window)]
            raise Failure("in %r not found: %r\nthe tree holds: %r" % (caption, missing, found))
        # Nothing a reader meets in the window is left unnamed.
        unnamed = [node.getRoleName() for node in descendants(window) if not node.name.strip()]
        if unnamed:
            raise Failure("unnamed in %r: %r" % (caption, unnamed))
        print("found %r with its %d controls" % (caption, len(controls)))
        return window

    def press(self, window, name):
        button = self.control(window, "push button", name)
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "Press" not in names:
            raise Failure("%r offers no Press action: %r" % (name, names))
        action.doAction(names.index("Press"))


def run():
    if PROGRAM is None or not os.access(PROGRAM, os.X_OK):
        raise Failure("usage: atspi_test.py PATH_TO_MORVENTA")
    session = Session()
    try:
        session.start()
        # pyatspi finds the accessibility bus through the session bus and the display.
        os.environ["DISPLAY"] = session.env["DISPLAY"]
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = session.env["DBUS_SESSION_BUS_ADDRESS"]
        import pyatspi

        program = session.spawn([PROGRAM], {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                                            "QT_QPA_PLATFORM": "xcb"})
        reader = Reader(pyatspi)
        wait_for("the program on the accessibility bus", reader.application)

        form1 = reader.check_window(FORM1)
        reader.press(form1, "AVANTI")

        form2 = reader.check_window(FORM2)
        factor = reader.control(form2, "text", "Valore del fattore di calibrazione").queryText()
        if factor.getText(0, -1) not in ("0,51", "0.51"):
            raise Failure("the factor box shows %r before calibrating" % factor.getText(0, -1))
        # Too early: the message box a reader meets is an alert with its text and its button.
        reader.press(form2, "OK - continua")
        alert = wait_for("the message box", lambda: reader.window("alert", "MORVENTA"))
        for role, name in (("label", "Impostare la risoluzione SCHERMO"), ("push button", "OK")):
            if reader.control(alert, role, name) is None:
                raise Failure("the message box has no %s %r" % (role, name))
        reader.press(alert, "OK")
        wait_for("the message box to close", lambda: reader.window("alert", "MORVENTA") is None)
        wait_for("the calibration window to be active again", lambda: reader.active_frame("Form2"))
        print("found the message box, closed it with OK")

        # One step of the scroll bar, set through its value as a reader's user would.
        reader.control(form2, "scroll bar", "Fattore di calibrazione").queryValue().currentValue = 2
        wait_for("the factor box to follow the scroll bar",
                 lambda: factor.getText(0, -1) in ("0,55", "0.55"))
        reader.press(form2, "OK - continua")

        form3 = reader.check_window(FORM3)
        reader.press(form3, "AVANTI")

        form4 = reader.check_window(FORM4)
        # The earlier windows stay open behind, still named, no longer active.
        for caption in (FORM1[0], FORM2[0], FORM3[0]):
            window = reader.frame(caption)
            if window is None or window.getState().contains(pyatspi.STATE_ACTIVE):
                raise Failure("%r is missing or still active behind the plot" % caption)

        reader.press(form4, "ESCI")
        try:
            status = program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            raise Failure("ESCI did not end the program")
        if status != 0:
            raise Failure("the program ended with status %d" % status)
        print("ESCI ended the program")
    finally:
        session.stop()


if __name__ == "__main__":
    # Stopped from outside (a test timeout): still stop everything started here.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("FAIL: stopped from outside"))
    try:
        run()
    except Failure as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        sys.exit(1)
