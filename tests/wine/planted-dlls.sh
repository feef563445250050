#!/bin/sh
# Usage: planted-dlls.sh BIN_DIR WINE_RUN
# No DLL planted beside the launcher runs: the launcher's folder is one that
# users and updates write to. For an update run, a signed update run, a direct
# start and a shell start, the DLLs the launcher loads are read from Wine's
# trace; a plant that writes a marker when loaded is put beside the launcher
# under each name that Windows does not load from the system folder whatever
# the search order (the lists below), Wine is told to prefer the plants, and
# no marker may appear nor any DLL load from the launcher's folder. Each
# update run, with and without the plants, must have updated for real. A control
# program in the same folder loads each plant, which shows that it can load.
set -u
bin=$1
wine_run=$2
base=$(mktemp -d "${TMPDIR:-/tmp}/loader plant.XXXXXX")
trap 'rm -rf "$base"' EXIT
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
fail() { echo "FAILED: $*"; failed=1; }
failed=0

# Windows maps these from its \KnownDlls object directory, never from an
# application's folder: the KnownDLLs registry list (HKLM\SYSTEM\
# CurrentControlSet\Control\Session Manager\KnownDLLs, Windows 10 22H2 and
# Windows 11) and the DLLs they import, which Windows puts in \KnownDlls as
# well (kernelbase, win32u, gdi32full, ucrtbase, msvcp_win, bcryptprimitives),
# and ntdll, which every process has.
known="advapi32 clbcatq combase comdlg32 coml2 difxapi gdi32 gdiplus imagehlp imm32 kernel32
 msctf msvcrt normaliz nsi ole32 oleaut32 psapi rpcrt4 sechost setupapi shcore shell32 shlwapi
 user32 wldap32 wow64 wow64win ws2_32 kernelbase win32u gdi32full ucrtbase msvcp_win
 bcryptprimitives ntdll"
# Wine's own: its display driver, and what its user32.dll imports that the
# Windows one does not (objdump -p of Wine 8's user32.dll: zlib1, version).
wine_own="winex11 zlib1 version"
# Loaded on every start before the stack guard was seeded without the crypto
# provider: planted too, so that their return would show. winhttp: loaded
# only for a web source, never on these starts.
measured="bcrypt crypt32 rsaenh winhttp"

app="$base/app"
package="$base/package"
markers="$base/markers"
mkdir -p "$app" "$package/release" "$markers"
cp "$bin/loader.exe" "$app/loader.exe"
cp "$bin/quick_program.exe" "$app/_prog.exe"
printf 'new\r\n' >"$package/release/a.txt"
"$wine_run" "$bin/loader-pack.exe" keygen "$(windows_path "$base/key")" >"$base/publickey" 2>/dev/null ||
    { echo "keygen failed"; exit 1; }
"$wine_run" "$bin/loader-pack.exe" publish "$(windows_path "$package/release")" \
    "$(windows_path "$package/updates")" --verid 2 --key "$(windows_path "$base/key")" >/dev/null 2>&1 ||
    { echo "publish failed"; exit 1; }
publickey=$(tr -d '\r\n' <"$base/publickey")

# Runs the launcher in a scenario; its trace goes to $base/$1.trace.
run() {
    scenario=$1
    case $scenario in
    update | signed) verid=1 ;;
    *) verid=2 ;;
    esac
    printf '[update]\r\nupdatepath=%s\r\nverid=%s\r\n' \
        "$(windows_path "$package/updates")" "$verid" >"$app/options.ini"
    # Only a file without the key applies packages unsigned.
    [ "$scenario" = signed ] && printf 'publickey=%s\r\n' "$publickey" >>"$app/options.ini"
    rm -f "$app/a.txt"
    arguments=x
    [ "$scenario" = shell ] && arguments=
    # The shell start does not wait: the trace is complete once the program ran.
    LOADER_PLANT_MARKERS=$(windows_path "$markers") WINEDEBUG=+pid,+loaddll \
        "$wine_run" "$app/loader.exe" $arguments 2>"$base/$scenario.trace"
    sleep 1
    # The loads of an update run mean something only if it updated: the
    # package's file arrived and the launcher recorded the id itself.
    case $scenario in
    update | signed)
        cmp -s "$package/release/a.txt" "$app/a.txt" || fail "$scenario ($phase): the package's file did not arrive"
        tr -d '\r' <"$app/options.ini" | grep -q '^verid=2$' || fail "$scenario ($phase): the id was not recorded"
        ;;
    esac
}
# The loads of the launcher's own process (each line begins with its process
# id); Wine's desktop process and the main program trace theirs as well.
launcher_loads() {
    pid=$(grep -a 'Loaded L"[^"]*loader\.exe"' "$1" | head -1 | cut -d: -f1)
    [ -n "$pid" ] && grep -a "^$pid:" "$1" | grep -ao 'Loaded L"[^"]*"'
}
loaded_names() {
    for trace in "$base"/*.trace; do
        launcher_loads "$trace"
    done | sed 's/.*\\//; s/"$//' | tr 'A-Z' 'a-z' | sed 's/\.[a-z]*$//' | sort -u
}

phase="no plants"
for scenario in update signed direct shell; do
    run $scenario
done
candidates=$measured
for name in $(loaded_names); do
    case " $(echo $known $wine_own) loader _prog " in
    *" $name "*) ;;
    *) case " $candidates " in *" $name "*) ;; *) candidates="$candidates $name" ;; esac ;;
    esac
done
echo "launcher loads: $(loaded_names | tr "\n" " ")"
loaded_names | grep -qx winhttp && fail "a start without a web source loaded winhttp.dll"
echo "planted: $candidates"

overrides=
for name in $candidates; do
    cp "$bin/planted.dll" "$app/$name.dll"
    overrides="$overrides${overrides:+,}$name"
done
export WINEDLLOVERRIDES="$overrides=n,b;mscoree=;mshtml="
rm -f "$base"/*.trace
phase=planted
for scenario in update signed direct shell; do
    rm -f "$markers"/*
    run $scenario
    ls "$markers" | grep -q . && fail "$scenario: a plant ran: $(ls "$markers" | tr '\n' ' ')"
    from_app=$(launcher_loads "$base/$scenario.trace" | tr 'A-Z' 'a-z' |
        grep -F "$(windows_path "$app" | tr 'A-Z\\' 'a-z/' | tr '/' '\\' | sed 's/\\/\\\\/g')" |
        grep -v -e 'loader.exe' -e '_prog.exe')
    [ -z "$from_app" ] || fail "$scenario: loaded from the launcher's folder: $from_app"
done

# One plant at a time: a plant preferred for crypt32 takes the place of the
# real one wherever Wine itself needs it, which the other loads would trip on.
rm -f "$markers"/*
cp "$bin/plant_control.exe" "$app/plant_control.exe"
for name in $candidates; do
    WINEDLLOVERRIDES="$name=n,b;mscoree=;mshtml=" LOADER_PLANT_MARKERS=$(windows_path "$markers") \
        "$wine_run" "$app/plant_control.exe" "$name.dll" >/dev/null 2>&1
    [ -f "$markers/$name.dll.loaded" ] || fail "the control program could not load the plant $name.dll"
done

[ $failed = 0 ] && echo "no plant ran; the control loaded all of them"
exit $failed
