#!/bin/sh
# Usage: long-path-launcher.sh BIN_DIR WINE_RUN
# A launcher whose own path does not fit 260 bytes must start nothing: the cut
# path names another folder. A probe waits in exactly that folder, and one in
# the launcher's real folder; neither may run. (Windows refuses such a path
# without the long-path opt-in; Wine runs it, so the launcher checks itself.)
set -u
bin=$1
wine_run=$2
base=$(mktemp -d "${TMPDIR:-/tmp}/loader long path.XXXXXX")
trap 'rm -rf "$base"' EXIT
deep=$base
while [ ${#deep} -lt 300 ]; do deep="$deep/a rather long folder name"; done
mkdir -p "$deep"
cp "$bin/loader.exe" "$deep/loader.exe"
cp "$bin/probe.exe" "$deep/_prog.exe"

# The folder that a path cut to 259 bytes would name (Wine shows /x as Z:\x).
windows="Z:$(printf '%s' "$deep/loader.exe" | tr / '\\')"
cut=$(printf '%s' "$windows" | cut -c1-259)
cut_folder=$(printf '%s' "${cut%\\*}" | cut -c3- | tr '\\' /)
[ -d "$cut_folder" ] || { echo "cannot find the folder of the cut path: $cut_folder"; exit 1; }
cp "$bin/probe.exe" "$cut_folder/_prog.exe"

record="$base/record.txt"
LOADER_PROBE_RECORD="Z:$(printf '%s' "$record" | tr / '\\')" "$wine_run" "$deep/loader.exe" some arguments
status=$?
if [ $status != 0 ]; then
    echo "exit code $status, expected 0"
    exit 1
fi
if [ -e "$record" ]; then
    echo "a program was started:"
    cat "$record"
    exit 1
fi
echo "nothing started, exit code 0"
