#!/usr/bin/env bash
# The manual's pictures, made by the program itself under its own Xvfb and openbox.
#   bash scripts/screenshots.sh [PROGRAM [OUT_DIR]]
# PROGRAM defaults to build-ci/morventa (the test command's build), OUT_DIR to docs/images; the
# test command writes them into its build tree instead, failing when one could not be made.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
program="${1:-build-ci/morventa}"
out="${2:-docs/images}"
[ -x "$program" ] || {
    echo "screenshots: no program at $program; build it first (cmake --preset ci-gcc && cmake --build --preset ci-gcc)" >&2
    exit 1
}
# Debian's own python3, which has pyatspi.
exec /usr/bin/python3 scripts/screenshots.py --program "$program" --out "$out"
