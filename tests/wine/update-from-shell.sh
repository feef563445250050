#!/bin/sh
# Usage: update-from-shell.sh CASE BIN_DIR WINE_RUN
# Update cases that need a start a Windows program cannot make:
#   no-display  the launcher started without an X display: no box can be made,
#               the update runs all the same and the main program follows.
#   long-path   the launcher's own path does not fit 260 bytes: it updates and
#               starts nothing, neither in its folder nor in the one the cut
#               path names. (Windows refuses such a path without the long-path
#               opt-in; Wine runs it, so the launcher checks for itself.) A
#               launcher whose path just fits updates and starts.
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

# Makes a folder whose launcher path, as Wine shows it (Z: and the Unix path,
# "\loader.exe" at the end), is $1 bytes long, and prints it.
folder_for() {
    f="$base/$2"
    while [ $(($1 - 14 - ${#f})) -gt 40 ]; do f="$f/a rather long folder name"; done
    f="$f/$(printf "%$(($1 - 14 - ${#f}))s" '' | tr ' ' p)"
    mkdir -p "$f" && printf '%s' "$f"
}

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
    # The control: the longest launcher path whose settings file beside it,
    # one byte longer, still fits 259 bytes. It updates and starts as any
    # other; a folder that deep takes no new folder, so its package has none.
    flat="$base/flat package"
    mkdir -p "$flat"
    echo "a" >"$flat/a.txt"
    printf '[update]\r\nverid=2\r\nfiles=a.txt\r\ndirs=\r\n' >"$flat/options.ini"
    fits=$(folder_for 258 fits)
    [ ${#fits} -gt 0 ] && [ -d "$fits" ] || fail "cannot make the control's folder"
    cp "$bin/loader.exe" "$fits/loader.exe"
    cp "$bin/probe.exe" "$fits/_prog.exe"
    printf '[update]\r\nupdatepath=%s\r\nverid=1\r\n' "$(windows_path "$flat")" >"$fits/options.ini"
    [ "$(windows_path "$fits/loader.exe" | wc -c)" -eq 258 ] || fail "the control's path is not 258 bytes"
    LOADER_PROBE_RECORD=$(windows_path "$record") "$wine_run" "$fits/loader.exe" some arguments ||
        fail "exit code $?, expected 0"
    cmp -s "$flat/a.txt" "$fits/a.txt" || fail "the control was not updated"
    tr -d '\r' <"$fits/options.ini" | grep -q '^verid=2$' || fail "the control recorded no id"
    grep -q '^commandline=.* some arguments$' "$record" 2>/dev/null ||
        fail "the control did not start the main program"
    rm -f "$record"
    echo "at 258 bytes: updated and started"

    # Just over the limit, and far over it.
    for length in 260 320; do
        deep=$(folder_for $length "long $length")
        cp "$bin/loader.exe" "$deep/loader.exe"
        [ "$(windows_path "$deep/loader.exe" | wc -c)" -eq $length ] ||
            fail "the launcher's path is not $length bytes"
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
        echo "at $length bytes: nothing updated, nothing started"
    done
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
