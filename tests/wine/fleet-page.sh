#!/bin/sh
# Usage: fleet-page.sh BIN_DIR WINE_RUN ARTIFACTS_DIR
# The fleet page as a publisher sees it: loader-pack status --html over a
# folder of records, opened in headless Chromium. The screenshot
# (ARTIFACTS_DIR/fleet-page.png) must show the page drawn, its bars in their
# colours; the document Chromium parsed must hold every section, the hostile
# reason as text, the PC the package's rings leave waiting in its own
# section, and no script.
set -u
bin=$1
wine_run=$2
artifacts=$3
base=$(mktemp -d "${TMPDIR:-/tmp}/loader fleet.XXXXXX")
trap 'rm -rf "$base"' EXIT
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
fail() { echo "FAILED: $*"; failed=1; }
failed=0

records="$base/status"
package="$base/package"
page="$base/fleet page.html"
mkdir -p "$records" "$package" "$artifacts"
printf '[update]\r\nverid=2.0\r\nfiles=\r\ndirs=\r\nrings=pilot\r\n' >"$package/options.ini"
now=$(date +%Y-%m-%dT%H:%M:%S+00:00 -u)
old=$(date +%Y-%m-%dT%H:%M:%S+00:00 -u -d '30 days ago')
# record FILE COMPUTER INSTALLED OUTCOME REASON LAST_START [RING]
record() {
    printf '[status]\r\ncomputer=%s\r\nuser=alice\r\nlauncher=C:\\MyApp\\MyApp.exe\r\nlauncher_version=1.4.0.0\r\nwindows=10.0.19045\r\ninstalled=%s\r\npackage=2.0\r\nupdatepath=\\\\server\\updates\\myapp\\\r\nring=%s\r\noutcome=%s\r\nreason=%s\r\nfailures=0\r\nlast_start=%s\r\nlast_change=%s\r\nfree_mb=9000\r\n' \
        "$2" "$3" "${7:-}" "$4" "$5" "$6" "$6" >"$records/$1"
}
record PC-01.ini PC-01 2.0 current "" "$now" pilot
record PC-02.ini PC-02 2.0 updated "" "$now" Pilot
record PC-03.ini PC-03 2.0 current "" "$old" pilot
record PC-04.ini PC-04 1.0 pending 'C:\MyApp\core.dll: in use' "$now" pilot
record PC-05.ini PC-05 1.0 refused '<script>document.title="run"</script>' "$now" pilot
record PC-06.ini PC-06 1.0 waiting 'the ring office is not among the package'"'"'s rings pilot' "$now" office
printf 'garbled\r\n' >"$records/garbled.ini"

"$wine_run" "$bin/loader-pack.exe" status "$(windows_path "$records")" \
    --package "$(windows_path "$package")" --html "$(windows_path "$page")" >"$base/report.txt" 2>&1
code=$?
[ $code = 1 ] || fail "loader-pack status ended with $code, not 1: $(cat "$base/report.txt")"
[ -s "$page" ] || { echo "FAILED: no page written"; exit 1; }
cp "$page" "$artifacts/fleet-page.html"

# Chromium's sandbox refuses root and needs user namespaces, which
# containers often lack; the page runs no script and loads nothing.
chromium_run() {
    timeout 120 chromium --headless --disable-gpu --no-sandbox --user-data-dir="$base/profile" \
        --window-size=1200,900 "$@" "file://$page" 2>"$base/chromium.log"
}
shot="$artifacts/fleet-page.png"
rm -f "$shot"
chromium_run --screenshot="$shot" >/dev/null
if [ ! -s "$shot" ]; then
    fail "no screenshot: $(tail -5 "$base/chromium.log")"
else
    size=$(identify -format '%wx%h' "$shot")
    [ "$size" = 1200x900 ] || fail "the screenshot is $size, not 1200x900"
    colours=$(identify -format '%k' "$shot")
    [ "$colours" -gt 64 ] || fail "the screenshot has only $colours colours: blank"
    # The bars of the two ids: the current one green, the other amber.
    histogram=$(convert "$shot" -format %c histogram:info:-)
    for colour in 2E8B57 D98E04; do
        echo "$histogram" | grep -qi "#$colour" || fail "no bar in #$colour on the screenshot"
    done
fi

dom=$(chromium_run --dump-dom)
[ -n "$dom" ] || fail "no document from --dump-dom: $(tail -5 "$base/chromium.log")"
for part in '<section id="summary"' '<section id="installed">' '<section id="behind">' \
    '<section id="failing">' '<section id="stale">' '<section id="unreadable">' \
    '<section id="waiting">' 'Waiting for 2.0 (1)' '<td>office</td>' 'Admission (rings pilot): <b>5</b> admitted' \
    'Failing (2)' 'Behind 2.0 (2)' 'Not started for more than 14 days (1)' \
    'Unreadable records (1)' '<td>garbled.ini</td>' \
    '&lt;script&gt;document.title="run"&lt;/script&gt;' '<title>Fleet status: '; do
    case $dom in
    *"$part"*) ;;
    *) fail "the parsed page lacks $part" ;;
    esac
done
case $dom in
*'<script'*) fail "the parsed page holds a script" ;;
esac

[ $failed = 0 ] && echo "fleet page drawn: $shot"
exit $failed
