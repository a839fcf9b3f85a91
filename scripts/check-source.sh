#!/usr/bin/env bash
# Checks on the sources themselves.
#   bash scripts/check-source.sh portable        no POSIX, X11 or Windows API in the program
#   bash scripts/check-source.sh tidy BUILD_DIR  clang-tidy (.clang-tidy) with BUILD_DIR's
#                                                compile_commands.json
#   bash scripts/check-source.sh format          clang-format --dry-run -Werror (.clang-format)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# Files under version control matching the patterns, or every such file in a plain copy.
sources() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -- "$@"
    else
        local pattern
        for pattern in "$@"; do
            # Build trees (wherever they are) hold generated and third-party sources.
            find . \( -name .git -o -name 'build*' -o -name CMakeFiles -o -name '*_autogen' \) \
                -prune -o -path "./$pattern" -print |
                sed 's|^\./||'
        done | sort -u
    fi
}

# The program itself: what the tests and benchmarks link, and main.
program_sources() {
    sources 'app/*.cpp' 'app/*.h' 'curves/*.cpp' 'curves/*.h' 'engine/*.cpp' 'engine/*.h' \
        'document/*.cpp' 'document/*.h' 'figure/*.cpp' 'figure/*.h' 'player/*.cpp' 'player/*.h' \
        'windows/*.cpp' 'windows/*.h' 'recovery/*.cpp' 'recovery/*.h' 'saving/*.cpp' 'saving/*.h'
}

case "${1:-}" in
portable)
    # The program goes through Qt for everything the system does; only tests and scripts may
    # call the system directly.
    # Except the handler of the signals that end the program (SIGTERM and the like), for which Qt
    # has no API: the self-pipe that Qt's own documentation describes.
    # And the whole-or-nothing writer, where Qt gives only the system's own text for a failure (in
    # the system's language), no temporary file of the program's own naming to clean up after a
    # kill, and no way to ask whether the process that left one still runs.
    mapfile -t files < <(program_sources | grep -vx -e 'recovery/end_signals.cpp' \
        -e 'saving/safe_file.cpp')
    if grep -nE '^\s*#\s*include\s*[<"](unistd|fcntl|dlfcn|dirent|signal|termios|poll|pthread|pwd|spawn|syslog|windows|winuser)\.h[>"]|^\s*#\s*include\s*[<"](sys|arpa|netinet|X11|xcb|wayland-[a-z]+|qpa)/|QX11Info|QNativeInterface|nativeResourceForWindow|\b(fork|execv|execvp|getpid|usleep|popen|XOpenDisplay|xcb_connect)\s*\(' \
        "${files[@]}"; then
        echo "check-source: system calls in the program (above); use Qt instead" >&2
        exit 1
    fi
    echo "-- ${#files[@]} program sources use no POSIX, X11 or Windows API"
    ;;
tidy)
    build="${2:?usage: check-source.sh tidy BUILD_DIR}"
    [ -f "$build/compile_commands.json" ] || {
        echo "check-source: no $build/compile_commands.json; configure the build first" >&2
        exit 1
    }
    mapfile -t files < <(program_sources | grep '\.cpp$')
    # run-clang-tidy takes regular expressions over the database's absolute paths.
    patterns=()
    for file in "${files[@]}"; do
        patterns+=("$(pwd)/${file//./\\.}\$")
    done
    run-clang-tidy -quiet -p "$build" -j "$(nproc 2>/dev/null || echo 2)" "${patterns[@]}" \
        >"$build/clang-tidy.log" 2>&1 || {
        grep -E 'error:|warning:' "$build/clang-tidy.log" >&2 || cat "$build/clang-tidy.log" >&2
        echo "check-source: clang-tidy found the above (full log in $build/clang-tidy.log)" >&2
        exit 1
    }
    echo "-- clang-tidy is clean on ${#files[@]} program sources"
    ;;
format)
    mapfile -t files < <(sources '*.cpp' '*.h')
    clang-format --dry-run -Werror "${files[@]}"
    echo "-- ${#files[@]} C++ files are formatted"
    ;;
*)
    echo "usage: bash scripts/check-source.sh portable | tidy BUILD_DIR | format" >&2
    exit 2
    ;;
esac
