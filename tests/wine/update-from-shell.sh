#!/bin/sh
# Usage: update-from-shell.sh CASE BIN_DIR WINE_RUN
# Update cases that need a start a Windows program cannot make:
#   no-display  the launcher started without an X display: no box can be made,
#               the update runs all the same and the main program follows.
#   long-path   the launcher's own path does not fit 260 bytes: it updates and
#               starts nothing, neither in its folder nor in the one the cut
#               path names. (Windows refuses such a path without the long-path
#               opt-in; Wine runs it, so the launcher checks for itself.)
set -u
case_name=$1
bin=$2
wine_run=$3
base=$(mktemp -d "${TMPDIR:-/tmp}/loader update.XXXXXX")
trap 'rm -rf "$base"' EXIT

windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
fail() { echo "$*"; exit 1; }

package="$base/package"
mkdir -p "$package/help"
echo "a" >"$package/a.txt"
echo "index" >"$package/help/index.txt"
printf '[update]\r\nverid=2\r\nfiles=a.txt\r\ndirs=help\r\n' >"$package/options.ini"
settings=$(printf '[update]\r\nupdatepath=%s\r\nverid=1\r\n' "$(windows_path "$package")")
record="$base/record.txt"

case $case_name in
no-display)
    install="$base/install"
    mkdir -p "$install"
    cp "$bin/loader.exe" "$install/loader.exe"
    cp "$bin/probe.exe" "$install/_prog.exe"
    printf '%s' "$settings" >"$install/options.ini"
    LOADER_PROBE_RECORD=$(windows_path "$record") env -u DISPLAY "$wine_run" \
        "$install/loader.exe" some arguments || fail "exit code $?, expected 0"
    [ -f "$install/a.txt" ] && [ -f "$install/help/index.txt" ] || fail "nothing was copied"
    grep -q '^verid=2' "$install/options.ini" || fail "the version id was not recorded"
    grep -q '^started=1' "$record" 2>/dev/null || fail "the main program did not start"
    echo "updated and started without a display"
    ;;
long-path)
    deep=$base/install
    while [ ${#deep} -lt 300 ]; do deep="$deep/a rather long folder name"; done
    mkdir -p "$deep"
    cp "$bin/loader.exe" "$deep/loader.exe"
    # The folder that a path cut to 259 bytes would name (Wine shows /x as Z:\x).
    cut=$(windows_path "$deep/loader.exe" | cut -c1-259)
    cut_folder=$(printf '%s' "${cut%\\*}" | cut -c3- | tr '\\' /)
    [ -d "$cut_folder" ] || fail "cannot find the folder of the cut path: $cut_folder"
    for folder in "$deep" "$cut_folder"; do
        printf '%s' "$settings" >"$folder/options.ini"
        cp "$bin/probe.exe" "$folder/_prog.exe"
    done
    LOADER_PROBE_RECORD=$(windows_path "$record") "$wine_run" "$deep/loader.exe" some arguments ||
        fail "exit code $?, expected 0"
    for folder in "$deep" "$cut_folder"; do
        [ "$(cat "$folder/options.ini")" = "$settings" ] || fail "settings written in $folder"
        [ ! -e "$folder/a.txt" ] && [ ! -e "$folder/help" ] || fail "files copied into $folder"
    done
    [ ! -e "$record" ] || fail "a program was started: $(cat "$record")"
    echo "nothing updated, nothing started"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
