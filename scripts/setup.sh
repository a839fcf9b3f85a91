#!/usr/bin/env bash
# Sets up a Debian 12 machine for MORVENTA, builds it, and then runs the program or its tests.
#   bash scripts/setup.sh run     install what is missing, build, start the program
#   bash scripts/setup.sh test    install what is missing, build, run every test
#   bash scripts/setup.sh bench   install what is missing, build, run the benchmarks
set -euo pipefail

mode="${1:-run}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="$(nproc 2>/dev/null || echo 2)"

# What building and running need; Qt's Italian translation speaks for its file and print dialogs;
# zlib deflates the PDF figure as it is written.
run_packages=(cmake make g++ qt6-base-dev qt6-svg-dev qt6-translations-l10n fonts-liberation
    zlib1g-dev)
# What the tests add: the test frameworks, a second compiler with sanitizer and fuzzer runtimes
# and the symbolizer that names the functions in their reports, a real X server with a window
# manager, tools to drive it from outside, and the locales; and what renders the saved figures
# back (poppler, MuPDF, Ghostscript, librsvg, pdflatex with TikZ and the standalone class) and
# reads the clipboard;
# Wayland compositors to nest in the X server, and Qt's Wayland plugin; KWin's Breeze decoration,
# named because packages go in here without their recommendations: without it KWin draws no title
# bar, and the windows would not stand where a KDE user sees them; Qt's GTK platform theme, under
# which the program must still use Qt's own file dialog; man and groff, which check the manual
# pages.
test_packages=(googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev llvm clang-format
    clang-tidy xvfb openbox xdotool x11-utils imagemagick python3 locales dbus-x11 at-spi2-core
    python3-pyatspi desktop-file-utils appstream dpkg-dev file lintian poppler-utils mupdf-tools
    ghostscript librsvg2-bin texlive-latex-base texlive-pictures texlive-latex-extra xclip mutter
    sway weston kwin-wayland kwin-style-breeze xwayland qt6-wayland qt6-gtk-platformtheme man-db
    groff-base)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

install_missing() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update -q
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
            "${missing[@]}"
    fi
}

ensure_locale() {
    local wanted="$1"
    if locale -a 2>/dev/null | grep -qix "${wanted/UTF-8/utf8}"; then
        return
    fi
    as_root sed -i "s/^# *\(${wanted} UTF-8\)/\1/" /etc/locale.gen
    grep -q "^${wanted} UTF-8" /etc/locale.gen || echo "${wanted} UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
    as_root locale-gen >/dev/null
}

build() {
    local dir="$1"
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$dir" -j "$jobs"
}

case "$mode" in
run)
    install_missing "${run_packages[@]}"
    build build -DMORVENTA_BUILD_TESTS=OFF
    exec ./build/morventa
    ;;
test)
    install_missing "${run_packages[@]}" "${test_packages[@]}"
    ensure_locale it_IT.UTF-8
    ensure_locale en_US.UTF-8
    bash scripts/test-all.sh
    ;;
bench)
    install_missing "${run_packages[@]}" "${test_packages[@]}"
    build build
    bash scripts/bench.sh
    ;;
*)
    echo "usage: bash scripts/setup.sh run|test|bench" >&2
    exit 2
    ;;
esac
