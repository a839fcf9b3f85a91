#!/usr/bin/env bash
# Start-up and memory of the program against a minimal Qt Widgets program (one window with a
# label and a button), alternated run by run on a private Xvfb with openbox:
#   - launch to Form1 mapped (the minimal program: to its window mapped);
#   - resident memory with Form1 open, and with all four windows open after AVANTI, two steps of
#     the calibration bar, "OK - continua" and AVANTI;
#   - that last figure against bench/windows_floor too, which opens the same four windows at the
#     same sizes, each left open behind the next, the last with its retained image.
# Usage: bash bench/startup.sh [BUILD_DIR] [RUNS]    (defaults: build, 15)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-15}"
program="$build/morventa"
minimal="$build/bench/morventa_minimal"
floor="$build/bench/morventa_windows_floor"
for binary in "$program" "$minimal" "$floor"; do
    if [ ! -x "$binary" ]; then
        echo "missing $binary: configure with -DMORVENTA_BUILD_BENCHMARKS=ON and build" >&2
        exit 1
    fi
done

display=""
for n in $(seq 91 160); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        display=":$n"
        break
    fi
done
[ -n "$display" ] || { echo "no free X display number" >&2; exit 1; }
export DISPLAY="$display"

# Settings, recovery file and data of the runs' own: the user's are neither read nor written.
private="$(mktemp -d)"
export HOME="$private" XDG_CONFIG_HOME="$private/config" XDG_STATE_HOME="$private/state" \
    XDG_DATA_HOME="$private/data" XDG_CACHE_HOME="$private/cache" XDG_RUNTIME_DIR="$private/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$private"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=("$!")
for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.05
done
openbox >/dev/null 2>&1 &
pids+=("$!")
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done

now_ns() { date +%s%N; }

# Prints the id of the mapped window of process $1 whose title is exactly $2, waiting at most 10 s.
# Each look costs a few milliseconds, the same for both programs.
wait_mapped() {
    local pid="$1" title="$2" id="" deadline=$(($(date +%s) + 10))
    while [ -z "$id" ]; do
        id="$(xdotool search --all --onlyvisible --pid "$pid" --name "^${title}\$" 2>/dev/null |
            head -n 1 || true)"
        if [ -z "$id" ] && { [ "$(date +%s)" -ge "$deadline" ] || ! kill -0 "$pid" 2>/dev/null; }; then
            return 1
        fi
    done
    echo "$id"
}

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

stop() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# Clicks the centre of a control placed at (left, top) with size (width, height) in pixels.
click() {
    local id="$1" left="$2" top="$3" width="$4" height="$5"
    xdotool mousemove --window "$id" $((left + width / 2)) $((top + height / 2)) click 1
}

minimal_ms=()
minimal_kib=()
program_ms=()
program_kib=()
program_all_kib=()
floor_all_kib=()

run_minimal() {
    local start pid
    start="$(now_ns)"
    "$minimal" &
    pid=$!
    wait_mapped "$pid" "Minimal" >/dev/null || { stop "$pid"; echo "minimal: no window" >&2; return 1; }
    minimal_ms+=("$((($(now_ns) - start) / 1000))")
    sleep 0.5
    minimal_kib+=("$(rss_kib "$pid")")
    stop "$pid"
}

run_floor() {
    local pid
    "$floor" &
    pid=$!
    wait_mapped "$pid" "Floor4" >/dev/null || { stop "$pid"; echo "floor: no Floor4" >&2; return 1; }
    sleep 1
    floor_all_kib+=("$(rss_kib "$pid")")
    stop "$pid"
}

run_program() {
    local start pid id
    start="$(now_ns)"
    "$program" &
    pid=$!
    id="$(wait_mapped "$pid" "Form1")" || { stop "$pid"; echo "program: no Form1" >&2; return 1; }
    program_ms+=("$((($(now_ns) - start) / 1000))")
    sleep 0.5
    program_kib+=("$(rss_kib "$pid")")
    # Form1 AVANTI, then the calibration bar two steps up (it holds the focus), "OK - continua",
    # and AVANTI of the segment entry with its start values. Controls in pixels, from their twips.
    click "$id" 240 376 193 57
    id="$(wait_mapped "$pid" "Form2")" || { stop "$pid"; echo "program: no Form2" >&2; return 1; }
    sleep 0.5
    xdotool key Right Right
    sleep 0.2
    click "$id" 208 192 105 41
    id="$(wait_mapped "$pid" " ")" || { stop "$pid"; echo "program: no Form3" >&2; return 1; }
    sleep 0.5
    click "$id" 344 376 129 49
    wait_mapped "$pid" "Form4" >/dev/null || { stop "$pid"; echo "program: no Form4" >&2; return 1; }
    sleep 1
    program_all_kib+=("$(rss_kib "$pid")")
    stop "$pid"
}

for run in $(seq "$runs"); do
    if [ $((run % 2)) -eq 1 ]; then
        run_minimal
        run_program
        run_floor
    else
        run_floor
        run_program
        run_minimal
    fi
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print 0 } else if (NR % 2) { print v[(NR + 1) / 2] } else { print (v[NR / 2] + v[NR / 2 + 1]) / 2 } }'; }

m_ms="$(median "${minimal_ms[@]}")"
m_kib="$(median "${minimal_kib[@]}")"
p_ms="$(median "${program_ms[@]}")"
p_kib="$(median "${program_kib[@]}")"
p_all_kib="$(median "${program_all_kib[@]}")"
f_all_kib="$(median "${floor_all_kib[@]}")"

echo
echo "Medians of $runs runs each, alternated; DISPLAY $display, Xvfb 1280x1024 with openbox."
echo "Runs that reached all four windows: ${#program_all_kib[@]} of $runs."
echo
LC_ALL=C awk -v m_ms="$m_ms" -v m_kib="$m_kib" -v p_ms="$p_ms" -v p_kib="$p_kib" \
    -v p_all_kib="$p_all_kib" -v f_all_kib="$f_all_kib" 'function row(what, p, m, unit, goal) {
        ratio = m > 0 ? p / m : 0
        printf "| %s | %.1f | %.1f | %s | %.2f | <= %.2f | %s |\n", what, p, m, unit, ratio, goal,
            ratio <= goal ? "yes" : "no"
    }
    BEGIN {
        print "| figure | program | minimal | unit | ratio | goal | met |"
        print "|---|---:|---:|---|---:|---:|---|"
        row("launch to first window mapped", p_ms / 1000, m_ms / 1000, "ms", 1.2)
        row("resident memory, Form1 open", p_kib / 1024, m_kib / 1024, "MiB", 1.2)
        row("resident memory, all four windows open", p_all_kib / 1024, m_kib / 1024, "MiB", 1.5)
        row("resident memory, all four windows open / the same windows (floor in the minimal column)",
            p_all_kib / 1024, f_all_kib / 1024, "MiB", 1.2)
    }'
