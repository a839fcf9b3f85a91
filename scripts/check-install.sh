#!/usr/bin/env bash
# Installs a built tree into a scratch prefix and checks what a desktop expects of it, then makes
# the Debian package, unpacks it into a scratch root and starts the program from there.
#   bash scripts/check-install.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="${1:?usage: check-install.sh BUILD_DIR}"
app_id=io.github.morventa.Morventa

scratch="$(mktemp -d)"
program_pid=""
cleanup() {
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
        kill "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "check-install: $*" >&2
    exit 1
}

# Every file a desktop looks for, under a prefix.
check_tree() {
    local prefix="$1"
    local path
    for path in bin/morventa share/applications/$app_id.desktop \
        share/icons/hicolor/scalable/apps/$app_id.svg share/metainfo/$app_id.metainfo.xml \
        share/man/man1/morventa.1.gz share/doc/morventa/changelog.gz share/doc/morventa/copyright; do
        [ -f "$prefix/$path" ] || fail "missing $path under $prefix"
    done
    [ -x "$prefix/bin/morventa" ] || fail "bin/morventa is not executable"
    desktop-file-validate "$prefix/share/applications/$app_id.desktop"
    appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml"
    grep -qx 'Name=MORVENTA' "$prefix/share/applications/$app_id.desktop" ||
        fail "the desktop entry is not named MORVENTA"
    grep -qx 'Categories=Education;Math;' "$prefix/share/applications/$app_id.desktop" ||
        fail "the desktop entry is not in Education/Math"
    # The icon must be an SVG document that a renderer can parse.
    /usr/bin/python3 - "$prefix/share/icons/hicolor/scalable/apps/$app_id.svg" <<'EOF'
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
if root.tag != "{http://www.w3.org/2000/svg}svg":
    sys.exit("the icon is not an SVG document: " + root.tag)
EOF
}

# Starts the desktop entry's command with the given bin directory first on PATH and checks that
# the program is still running two seconds later.
check_starts() {
    local prefix="$1"
    local exec_line
    exec_line="$(sed -n 's/^Exec=//p' "$prefix/share/applications/$app_id.desktop")"
    [ "$exec_line" = morventa ] || fail "unexpected Exec line: $exec_line"
    PATH="$prefix/bin:$PATH" QT_QPA_PLATFORM=offscreen "$exec_line" &
    program_pid=$!
    sleep 2
    kill -0 "$program_pid" 2>/dev/null || fail "the program from $prefix did not keep running"
    kill "$program_pid"
    wait "$program_pid" 2>/dev/null || true
    program_pid=""
}

echo "-- cmake --install into a scratch prefix"
cmake --install "$build" --prefix "$scratch/install/usr" >/dev/null
check_tree "$scratch/install/usr"

echo "-- cpack -G DEB"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >/dev/null
debs=("$scratch"/package/*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
deb="${debs[0]}"
dpkg-deb --info "$deb" >/dev/null
depends="$(dpkg-deb --field "$deb" Depends)"
case "$depends" in
*libqt6widgets6*) ;;
*) fail "the package does not depend on Qt Widgets: $depends" ;;
esac
# The figure is written as SVG; Qt's dialogs speak Italian with its translation.
case "$depends" in
*libqt6svg6*) ;;
*) fail "the package does not depend on Qt SVG: $depends" ;;
esac
case "$(dpkg-deb --field "$deb" Recommends)" in
*qt6-translations-l10n*) ;;
*) fail "the package does not recommend Qt's translations" ;;
esac
[ -n "$(dpkg-deb --field "$deb" Maintainer)" ] || fail "the package names no maintainer"

echo "-- lintian"
# No error and no warning; the tags it would report are printed above the failure.
lintian --fail-on error,warning "$deb" || fail "lintian found the above in $(basename "$deb")"

echo "-- the package unpacked into a scratch root"
dpkg-deb -x "$deb" "$scratch/unpacked"
check_tree "$scratch/unpacked/usr"
changelog_version="$(zcat "$scratch/unpacked/usr/share/doc/morventa/changelog.gz" |
    sed -n '1s/^morventa (\([^)]*\)).*/\1/p')"
[ "$changelog_version" = "$(dpkg-deb --field "$deb" Version)" ] ||
    fail "the changelog's latest entry is $changelog_version, the package $(dpkg-deb --field "$deb" Version)"
check_starts "$scratch/unpacked/usr"
echo "-- $(basename "$deb"): installed, validated, clean under lintian and started"
