#!/bin/sh
# Usage: check-pe.sh OBJDUMP LOADER_EXE PROCESSOR
# Checks the built launcher: ASLR (high-entropy on 64-bit), DEP, imports from
# Windows system DLLs only (a DLL of ours beside it is what an attacker plants),
# none that every start would load without need (the shell, the crypto
# provider), and the embedded asInvoker manifest.
set -u
objdump=$1
exe=$2
processor=$3
fail=0
headers=$("$objdump" -p "$exe") || { echo "cannot read $exe"; exit 1; }

flags="DYNAMIC_BASE NX_COMPAT"
[ "$processor" = x86_64 ] && flags="$flags HIGH_ENTROPY_VA"
for flag in $flags; do
    if ! printf '%s\n' "$headers" | grep -q "$flag"; then
        echo "missing DllCharacteristics flag $flag"
        fail=1
    fi
done

imports=$(printf '%s\n' "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$imports" ] || { echo "no import table found"; fail=1; }
for dll in $imports; do
    case $(printf '%s' "$dll" | tr 'A-Z' 'a-z') in
        kernel32.dll | user32.dll | advapi32.dll | msvcrt.dll | gdi32.dll) ;;
        shell32.dll) echo "imports shell32, which only a shell start needs"; fail=1 ;;
        *) echo "imports a DLL that is not a Windows system DLL: $dll"; fail=1 ;;
    esac
done
for function in CryptAcquireContextA CryptGenRandom; do
    if printf '%s\n' "$headers" | grep -q "[[:space:]]$function\$"; then
        echo "imports $function: the crypto provider would load on every start"
        fail=1
    fi
done

if ! grep -q 'requestedExecutionLevel level="asInvoker" uiAccess="false"' "$exe"; then
    echo "the asInvoker manifest is not embedded"
    fail=1
fi
if grep -q 'supportedOS' "$exe"; then
    echo "the manifest must not list supported systems"
    fail=1
fi

[ $fail = 0 ] && echo "hardened: $flags; imports: $(echo $imports); manifest embedded"
exit $fail
