"""Reads the running program through AT-SPI, as a screen reader does, under Xvfb with openbox.

Every window must show as a frame named by its caption and every control in it must be found by
its name and role; the flow through the four windows is driven through AT-SPI alone (button
actions, the scroll bar's value), a message box must show as an alert with its text and OK, and
"ESCI" must end the program.

    /usr/bin/python3 atspi_test.py PATH_TO_MORVENTA

It starts its own X server (on a display number the server picks), window manager and session
bus through the end-to-end tests' session, and stops all of them and everything the bus started
when it ends, also on failure.
"""

import os
import subprocess
import sys

# Run from the source tree: leave no byte-code behind in it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from session import PATIENCE, Failure, Session, check, drive, say, wait_for  # noqa: E402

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
        window = wait_for(lambda: self.active_frame(caption), PATIENCE,
                          f"the frame named {caption!r} to become active")
        missing = [(role, name) for role, name in controls
                   if self.control(window, role, name) is None]
        if missing:
            found = [(node.getRoleName(), node.name) for node in descendants(window)]
            raise Failure("in %r not found: %r\nthe tree holds: %r" % (caption, missing, found))
        # Nothing a reader meets in the window is left unnamed.
        unnamed = [node.getRoleName() for node in descendants(window) if not node.name.strip()]
        if unnamed:
            raise Failure("unnamed in %r: %r" % (caption, unnamed))
        say(f"found {caption!r} with its {len(controls)} controls")
        return window

    def press(self, window, name):
        button = self.control(window, "push button", name)
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "Press" not in names:
            raise Failure("%r offers no Press action: %r" % (name, names))
        action.doAction(names.index("Press"))


def run(session):
    # pyatspi finds the accessibility bus through the session bus and the display.
    os.environ["DISPLAY"] = session.env["DISPLAY"]
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = session.env["DBUS_SESSION_BUS_ADDRESS"]
    import pyatspi

    reader = Reader(pyatspi)
    wait_for(reader.application, PATIENCE, "the program on the accessibility bus")

    form1 = reader.check_window(FORM1)
    reader.press(form1, "AVANTI")

    form2 = reader.check_window(FORM2)
    factor = reader.control(form2, "text", "Valore del fattore di calibrazione").queryText()
    check(factor.getText(0, -1) in ("0,51", "0.51"),
          f"the factor box shows {factor.getText(0, -1)!r} before calibrating")
    # Too early: the message box a reader meets is an alert with its text and its button.
    reader.press(form2, "OK - continua")
    alert = wait_for(lambda: reader.window("alert", "MORVENTA"), PATIENCE, "the message box")
    for role, name in (("label", "Impostare la risoluzione SCHERMO"), ("push button", "OK")):
        check(reader.control(alert, role, name) is not None,
              f"the message box has no {role} {name!r}")
    reader.press(alert, "OK")
    wait_for(lambda: reader.window("alert", "MORVENTA") is None, PATIENCE,
             "the message box to close")
    wait_for(lambda: reader.active_frame("Form2"), PATIENCE,
             "the calibration window to be active again")
    say("found the message box, closed it with OK")

    # One step of the scroll bar, set through its value as a reader's user would.
    reader.control(form2, "scroll bar", "Fattore di calibrazione").queryValue().currentValue = 2
    wait_for(lambda: factor.getText(0, -1) in ("0,55", "0.55"), PATIENCE,
             "the factor box to follow the scroll bar")
    reader.press(form2, "OK - continua")

    form3 = reader.check_window(FORM3)
    reader.press(form3, "AVANTI")

    form4 = reader.check_window(FORM4)
    # The earlier windows stay open behind, still named, no longer active.
    for caption in (FORM1[0], FORM2[0], FORM3[0]):
        window = reader.frame(caption)
        check(window is not None and not window.getState().contains(pyatspi.STATE_ACTIVE),
              f"{caption!r} is missing or still active behind the plot")

    reader.press(form4, "ESCI")
    try:
        status = session.app.wait(timeout=PATIENCE)
    except subprocess.TimeoutExpired:
        raise Failure("ESCI did not end the program") from None
    check(status == 0, f"the program ended with status {status}")
    say("ESCI ended the program")


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else ""
    if not os.access(program, os.X_OK):
        print("usage: atspi_test.py PATH_TO_MORVENTA", file=sys.stderr)
        return 1
    return drive("atspi", Session(program, "C.UTF-8", None, "atspi"), run, 100)


if __name__ == "__main__":
    sys.exit(main())
