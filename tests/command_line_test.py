#!/usr/bin/python3
"""The program's command line, with no display: what each option prints on which stream, and the
exit status; and a display that cannot be reached, said in Italian with status 1, not a core dump.

    command_line_test.py PROGRAM VERSION
"""

import glob
import os
import subprocess
import sys
import tempfile
import time

# Run from the source tree: leave no byte-code behind in it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "e2e"))

from session import say  # noqa: E402

program, version = os.path.abspath(sys.argv[1]), sys.argv[2]

USAGE = """Uso: morventa [opzione] [FILE]

Mostra come nasce una curva da due segmenti. Senza opzioni apre la
finestra iniziale. Con FILE, una costruzione salvata (.morventa),
la finestra dei segmenti ne mostra i valori e il grafico ne disegna
le curve.

Opzioni:
  -h, --help     mostra questo aiuto ed esce
  -v, --version  mostra il nome e la versione ed esce
  --no-recovery  non conserva il lavoro non salvato alla chiusura e non
                 offre quello conservato

Valgono anche le opzioni comuni dei programmi Qt, come -style.
"""
VERSION = f"MORVENTA {version}\n"
HINT = "Per l'elenco delle opzioni: morventa --help\n"


def error(text):
    return f"morventa: {text}\n{HINT}"


# Arguments, standard output, standard error, exit status.
CASES = [
    (["--version"], VERSION, "", 0),
    (["-v"], VERSION, "", 0),
    (["--help"], USAGE, "", 0),
    (["-h"], USAGE, "", 0),
    # Help comes first when both are asked for.
    (["--version", "--help"], USAGE, "", 0),
    # Qt's own options are accepted next to ours.
    (["-style", "fusion", "--version"], VERSION, "", 0),
    (["--version", "-platform=offscreen", "-reverse"], VERSION, "", 0),
    (["--bogus"], "", error("opzione sconosciuta: --bogus"), 2),
    (["-x"], "", error("opzione sconosciuta: -x"), 2),
    (["--colore=rosso"], "", error("opzione sconosciuta: --colore"), 2),
    # Single-dash words are whole options, not runs of letters.
    (["-hv"], "", error("opzione sconosciuta: -hv"), 2),
    # A wrong option wins over help: nothing is printed on standard output.
    (["--help", "--bogus"], "", error("opzione sconosciuta: --bogus"), 2),
    # One construction file at most.
    (["uno.morventa", "dati.txt"], "", error("argomento inatteso: dati.txt"), 2),
    (["--", "uno.morventa", "-h"], "", error("argomento inatteso: -h"), 2),
    # A file does not keep help or version from answering.
    (["uno.morventa", "--version"], VERSION, "", 0),
    (["-platform"], "", error("riga di comando non valida (Missing value after '-platform'.)"), 2),
]

# No display of any kind: the options above must not need one.
env = {k: v for k, v in os.environ.items()
       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}

failures = []
for arguments, stdout, stderr, status in CASES:
    result = subprocess.run([program, *arguments], env=env, capture_output=True, text=True,
                            timeout=60)
    seen = (result.stdout, result.stderr, result.returncode)
    if seen != (stdout, stderr, status):
        failures.append(f"{arguments}: expected {(stdout, stderr, status)!r}, got {seen!r}")
    else:
        say(f"{arguments}: status {status}")


def free_display():
    """An X display number with no server (no socket, no lock) on this machine."""
    number = 99
    while (os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock")):
        number += 1
    return f":{number}"


NO_SERVER = free_display()
UNREACHABLE = "impossibile aprire lo schermo"
# The environment beyond the display-less one above, the arguments, the reason on standard error.
DISPLAY_CASES = [
    ({}, [], "X11: la variabile DISPLAY non è impostata"),
    ({"DISPLAY": NO_SERVER}, [], f'X11 "{NO_SERVER}"'),
    # A host that does not exist: the name cannot even be resolved.
    ({"DISPLAY": "nohost.invalid:0"}, [], 'X11 "nohost.invalid:0"'),
    ({"DISPLAY": "nohost:0"}, [], 'X11 "nohost:0"'),
    # Qt's own option wins over the variable, as Qt takes it.
    ({"DISPLAY": ":0"}, ["-display", NO_SERVER], f'X11 "{NO_SERVER}"'),
    # Qt takes its options with two dashes too.
    ({"DISPLAY": ":0"}, ["--display", NO_SERVER], f'X11 "{NO_SERVER}"'),
    ({}, ["--display", NO_SERVER], f'X11 "{NO_SERVER}"'),
    ({"QT_QPA_PLATFORM": "nonesuch"}, [], 'piattaforma "nonesuch" non disponibile'),
]
if glob.glob("/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so"):
    DISPLAY_CASES += [
        ({"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "nowhere"}, [], 'Wayland "nowhere"'),
        # libwayland's own default name.
        ({"QT_QPA_PLATFORM": "wayland"}, [], 'Wayland "wayland-0"'),
        # Qt tries one platform after the other, and names both.
        ({"QT_QPA_PLATFORM": "wayland;xcb", "WAYLAND_DISPLAY": "nowhere", "DISPLAY": NO_SERVER},
         [], f'Wayland "nowhere"; X11 "{NO_SERVER}"'),
    ]

with tempfile.TemporaryDirectory() as runtime:
    # A private runtime folder, so that libwayland does not add its own complaint about it.
    os.chmod(runtime, 0o700)
    for extra, arguments, reason in DISPLAY_CASES:
        case_env = {**env, "XDG_RUNTIME_DIR": runtime, **extra}
        # A core dump would land in the working folder (where the kernel writes it there); the
        # status says it anyway: an abort is a negative return code.
        with tempfile.TemporaryDirectory() as folder:
            result = subprocess.run([program, *arguments], env=case_env, cwd=folder,
                                    capture_output=True, text=True, timeout=60)
            cores = os.listdir(folder)
        expected = f"morventa: {UNREACHABLE} ({reason})\n"
        seen = (result.stdout, result.stderr, result.returncode, cores)
        if seen != ("", expected, 1, []):
            failures.append(f"{extra} {arguments}: expected {('', expected, 1, [])!r}, "
                            f"got {seen!r}")
        else:
            say(f"{extra} {arguments}: status 1, {reason}")

# With only Qt's options the program starts as it does without any: still running a moment later
# (here on the offscreen platform, given as an option), having printed nothing.
starting = subprocess.Popen([program, "-platform", "offscreen"], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
time.sleep(2)
running = starting.poll() is None
starting.terminate()
stdout, _ = starting.communicate(timeout=60)
if not running or stdout:
    failures.append(f"-platform offscreen: running {running}, standard output {stdout!r}")
else:
    say("['-platform', 'offscreen']: the program starts")

# At the start, what saves killed last time left in the folders the dialogs start in goes: only
# the program's own temporary files, of a process no longer running; a user's file stays.
with tempfile.TemporaryDirectory() as home:
    gone = subprocess.Popen(["true"])
    gone.wait()
    left = f".lezione.morventa.morventa-salvataggio-{gone.pid}-aB3dE9"
    kept = ["lezione.morventa", "lezione.morventa.backup", "lezione.morventa.aB3dE9"]
    for folder in ("Documents", "Pictures"):
        os.mkdir(os.path.join(home, folder))
        for name in [left, *kept]:
            with open(os.path.join(home, folder, name), "w", encoding="utf-8") as file:
                file.write("MORVENTA construction 2\n")
    start_env = {**env, "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                 "XDG_STATE_HOME": os.path.join(home, ".local", "state")}
    starting = subprocess.Popen([program, "-platform", "offscreen", "--no-recovery"],
                                env=start_env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
    time.sleep(2)
    starting.terminate()
    starting.wait(timeout=60)
    seen = {folder: sorted(os.listdir(os.path.join(home, folder)))
            for folder in ("Documents", "Pictures")}
    if seen != {folder: sorted(kept) for folder in ("Documents", "Pictures")}:
        failures.append(f"the start's clean-up: expected {sorted(kept)!r} in both, got {seen!r}")
    else:
        say("the start removes what killed saves left in Documents and Pictures, and only that")

for failure in failures:
    print("FAIL -", failure)
sys.exit(1 if failures else 0)
