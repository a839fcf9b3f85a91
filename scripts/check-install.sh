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
        share/man/man1/morventa.1.gz share/man/it/man1/morventa.1.gz \
        share/doc/morventa/changelog.gz share/doc/morventa/copyright \
        share/mime/packages/$app_id.xml share/icons/hicolor/scalable/mimetypes/application-x-morventa.svg; do
        [ -f "$prefix/$path" ] || fail "missing $path under $prefix"
    done
    [ -x "$prefix/bin/morventa" ] || fail "bin/morventa is not executable"
    desktop-file-validate "$prefix/share/applications/$app_id.desktop"
    # Pedantic: a software centre shows every screenshot and caption as it is written.
    appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$app_id.metainfo.xml"
    # Both manual pages format without a single warning of groff's, and man finds the Italian
    # one for an Italian reader.
    local page said
    for page in man1/morventa.1.gz it/man1/morventa.1.gz; do
        said="$(zcat "$prefix/share/man/$page" | groff -ww -man -Tutf8 -z 2>&1)" ||
            fail "groff could not format $page: $said"
        [ -z "$said" ] || fail "groff warns about $page: $said"
    done
    said="$(MANPATH="$prefix/share/man" LANGUAGE= LC_ALL=C.UTF-8 man -L it -P cat morventa 2>&1)" ||
        fail "man -L it morventa: $said"
    case "$said" in
    *SINTASSI*) ;;
    *) fail "man -L it morventa did not show the Italian page" ;;
    esac
    grep -qx 'Name=MORVENTA' "$prefix/share/applications/$app_id.desktop" ||
        fail "the desktop entry is not named MORVENTA"
    grep -qx 'Categories=Education;Math;' "$prefix/share/applications/$app_id.desktop" ||
        fail "the desktop entry is not in Education/Math"
    grep -qx 'MimeType=application/x-morventa;' "$prefix/share/applications/$app_id.desktop" ||
        fail "the desktop entry does not declare the construction files' type"
    # The icons must be SVG documents that a renderer can parse.
    local icon
    for icon in apps/$app_id.svg mimetypes/application-x-morventa.svg; do
        /usr/bin/python3 - "$prefix/share/icons/hicolor/scalable/$icon" <<'EOF'
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
if root.tag != "{http://www.w3.org/2000/svg}svg":
    sys.exit("the icon is not an SVG document: " + root.tag)
EOF
    done
    # The type's data as a desktop builds it: a file is known by its name and by its first line,
    # and has an icon of its own.
    local mime
    mime="$(mktemp -d "$scratch/mime-XXXXXX")"
    mkdir "$mime/packages"
    cp "$prefix/share/mime/packages/$app_id.xml" "$mime/packages/"
    # (It notes that the scratch folder is not where desktops look: said only on failure.)
    local said
    said="$(update-mime-database "$mime" 2>&1)" || fail "update-mime-database refused the type: $said"
    grep -q ':application/x-morventa:\*\.morventa$' "$mime/globs2" ||
        fail "no *.morventa pattern in the type's data"
    grep -qa 'MORVENTA construction ' "$mime/magic" || fail "no first line in the type's data"
    grep -qx 'application/x-morventa:application-x-morventa' "$mime/icons" ||
        fail "the type names no icon of its own"
}

# Starts the desktop entry's command on a construction file, as a file manager does, with the
# given bin directory first on PATH, and checks that the program is still running two seconds
# later.
check_starts() {
    local prefix="$1"
    local exec_line
    exec_line="$(sed -n 's/^Exec=//p' "$prefix/share/applications/$app_id.desktop")"
    [ "$exec_line" = "morventa %f" ] || fail "unexpected Exec line: $exec_line"
    local file="$scratch/lezione.morventa"
    printf 'MORVENTA construction 1\nsegments 86 55 112 -27\ncalibration 0.71\n' >"$file"
    PATH="$prefix/bin:$PATH" QT_QPA_PLATFORM=offscreen "${exec_line%% *}" "$file" &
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
# The figure's PDF streams are compressed with zlib; Qt's dialogs speak Italian with its
# translation.
case "$depends" in
*zlib1g*) ;;
*) fail "the package does not depend on zlib: $depends" ;;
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
