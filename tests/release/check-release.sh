#!/bin/sh
# Usage: check-release.sh REPOSITORY
# Makes a release as scripts/release does (with the throwaway certificate;
# from the builds LOADER_RELEASE_BUILDS names, when it is set) and checks it: both archives hold the four files, osslsigncode verify
# accepts both signed executables of each, their version resources carry the
# release version, and SHA256SUMS matches the archives.
set -u
repository=$1
out=$(mktemp -d "${TMPDIR:-/tmp}/loader release.XXXXXX")
trap 'rm -rf "$out"' EXIT
fail() { echo "FAILED: $*"; failed=1; }
failed=0

LOADER_SIGN_CERT= LOADER_SIGN_KEY= LOADER_RELEASE_OUT="$out/release" \
    "$repository/scripts/release" >"$out/release.log" 2>&1 || { cat "$out/release.log"; exit 1; }
version=$(sed -n 's/^project(loader VERSION \([0-9.]*\).*/\1/p' "$repository/CMakeLists.txt")
(cd "$out/release" && sha256sum -c --quiet SHA256SUMS) || fail "SHA256SUMS does not match"

# The file version of an executable's version resource, as "a.b.c.d".
file_version() {
    python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
# The fixed part follows the resource's key; the code may hold the signature too.
key = data.find("VS_VERSION_INFO".encode("utf-16-le"))
at = data.find(struct.pack("<I", 0xFEEF04BD), key) if key >= 0 else -1
if at < 0:
    print("none")
else:
    ms, ls = struct.unpack_from("<II", data, at + 8)
    print("%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF))
PY
}

for bits in win64 win32; do
    name=loader-$version-$bits
    [ -f "$out/release/$name.zip" ] || { fail "$name.zip is missing"; continue; }
    (cd "$out" && unzip -q "release/$name.zip")
    for file in loader.exe loader-pack.exe options.ini README.md; do
        [ -f "$out/$name/$file" ] || fail "$name.zip lacks $file"
    done
    for exe in loader.exe loader-pack.exe; do
        osslsigncode verify -CAfile "$out/release/throwaway-certificate.pem" \
            -in "$out/$name/$exe" >"$out/verify.log" 2>&1 ||
            { cat "$out/verify.log"; fail "osslsigncode does not accept $name/$exe"; }
        found=$(file_version "$out/$name/$exe")
        [ "$found" = "$version.0" ] || fail "$name/$exe carries version $found, not $version.0"
    done
done
[ $failed = 0 ] && echo "release $version: both archives signed, verified and of the right version"
exit $failed
