#!/bin/sh
# Each Windows program given needs no DLL beyond Windows' own: every DLL it imports is on
# the list below (case-insensitive). Usage: check_system_dlls.sh OBJDUMP PROGRAM.exe...
objdump=$1
shift
allowed=" advapi32.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll gdi32.dll iphlpapi.dll kernel32.dll msimg32.dll msvcrt.dll netapi32.dll ole32.dll oleaut32.dll shell32.dll shlwapi.dll user32.dll uxtheme.dll version.dll windowscodecs.dll winhttp.dll ws2_32.dll "
status=0
for program in "$@"; do
  dlls=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
  [ -n "$dlls" ] || { echo "$program: no imports read" >&2; status=1; continue; }
  for dll in $dlls; do
    case "$allowed" in
      *" $dll "*) ;;
      *) echo "$program needs $dll, which Windows does not bring" >&2; status=1 ;;
    esac
  done
done
exit $status
