#!/bin/sh
# The Windows installer of this build, made as scripts/package makes it,
# installed silently under wine64 into a scratch Wine prefix: the installed
# velora-export.exe runs and tells the version, then the uninstaller runs
# silently and nothing of ours is left (files, folder, shortcut, the
# uninstall entry).
#   tests/package/test_windows_installer.sh BUILD_DIR VERSION WINE
set -eu
HERE="$(cd "$(dirname "$0")" && pwd)"
build="$1"
version="$2"
wine="$3"
scratch="$build/windows-installer-test"
rm -rf "$scratch"
mkdir -p "$scratch"
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
unset DISPLAY WAYLAND_DISPLAY
wineserver="$(dirname "$wine")/wineserver"
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*"
    exit 1
}

"$HERE/../../packaging/windows/make-packages" "$build" "$scratch/packages" >/dev/null
setup="$(ls "$scratch"/packages/velora-exporter-"$version"-windows-x64-setup.exe)"
"$wine" wineboot -i >/dev/null 2>&1

program_files="$WINEPREFIX/drive_c/Program Files/Velora Exporter"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Velora Exporter.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velora Exporter'

"$wine" "$setup" /S || fail "the installer ended with $?"
"$wineserver" -w
for file in velora-export.exe README.txt Uninstall.exe; do
    [ -f "$program_files/$file" ] || fail "not installed: $file"
done
if [ -f "$build/src/win32/velora-exporter.exe" ]; then
    [ -f "$program_files/velora-exporter.exe" ] || fail "the window is not installed"
    [ -f "$shortcut" ] || fail "no Start-menu shortcut"
fi
"$wine" reg query "$key" /v DisplayVersion 2>/dev/null | grep -q "$version" || fail "no uninstall entry for $version"

shown="$("$wine" 'C:\Program Files\Velora Exporter\velora-export.exe' --version 2>&1)" ||
    fail "the installed velora-export.exe --version ended with $?: $shown"
echo "$shown" | grep -q "$version" || fail "the installed velora-export.exe shows \"$shown\", not $version"

# The uninstaller copies itself away and returns at once: wait for the copy.
"$wine" 'C:\Program Files\Velora Exporter\Uninstall.exe' /S || fail "the uninstaller ended with $?"
"$wineserver" -w
[ ! -e "$program_files" ] || fail "left behind: $(ls -A "$program_files")"
[ ! -e "$shortcut" ] || fail "the shortcut is left"
if "$wine" reg query "$key" >/dev/null 2>&1; then fail "the uninstall entry is left"; fi
echo "installed, ran ($shown), uninstalled: nothing left"
