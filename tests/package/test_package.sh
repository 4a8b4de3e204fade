#!/bin/sh
# The Debian package as an operator gets it: made by CPack from this build,
# installed with dpkg into a scratch root (its own dpkg database, so it runs
# as any user and leaves the machine alone), the installed velora-export run
# on the demo database with a fresh home, and the package purged again.
#
# Usage: test_package.sh BUILD_DIR VERSION
set -eu
build="$1"
version="$2"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

scratch="$(mktemp -d "${TMPDIR:-/tmp}/velora-package-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT INT TERM

echo "== making the package"
(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || {
    cat "$scratch/cpack.log"
    fail "cpack"
}
deb="$(ls "$scratch"/out/*.deb)"
arch="$(dpkg --print-architecture)"
[ "$(basename "$deb")" = "velora-exporter_${version}_${arch}.deb" ] || fail "package name $(basename "$deb")"
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libqt6widgets6 libsqlite3-0 libssl3 libcurl4; do
    case "$depends" in *"$lib"*) ;; *) fail "Depends lacks $lib: $depends" ;; esac
done
[ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)" = "/etc/velora-exporter/release.conf" ] ||
    fail "release.conf is not a conffile"

echo "== installing into a scratch root"
root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# Dependencies are the real system's business, not the scratch root's.
dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless \
    --log=/dev/null -i "$deb" >"$scratch/dpkg.log" 2>&1 || {
    cat "$scratch/dpkg.log"
    fail "dpkg -i"
}
for file in usr/bin/velora-export usr/bin/velora-exporter usr/share/applications/velora-exporter.desktop \
    usr/share/icons/hicolor/scalable/apps/velora-exporter.svg \
    usr/share/icons/hicolor/48x48/apps/velora-exporter.png usr/share/man/man1/velora-export.1.gz \
    usr/share/doc/velora-exporter/README.md usr/share/doc/velora-exporter/changelog.gz usr/lib/systemd/user/velora-export.timer \
    etc/velora-exporter/release.conf; do
    [ -f "$root/$file" ] || fail "not installed: /$file"
done

echo "== running the installed programs with a fresh home"
home="$scratch/home"
mkdir -p "$home"
run() {
    env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 "$@"
}
[ "$(run "$root/usr/bin/velora-export" --version)" = "velora-export $version" ] || fail "velora-export --version"
[ "$(run QT_QPA_PLATFORM=offscreen "$root/usr/bin/velora-exporter" --version 2>/dev/null)" = \
    "velora-exporter $version" ] || fail "velora-exporter --version"

settings="$home/.config/velora-exporter/velora-exporter.ini"
run "$root/usr/bin/velora-export" --help | grep -qF "(default: $settings)" ||
    fail "--help does not name $settings"
# The window's per-user settings are what the exporter reads: the target
# folder comes from there.
mkdir -p "$(dirname "$settings")"
printf '[general]\r\nlbldirektori=%s\r\n' "$home/exports" >"$settings"
run "$root/usr/bin/velora-export" --demo --from 01/03/2017 --to 31/03/2017 >"$scratch/run.out" 2>"$scratch/run.err" || {
    cat "$scratch/run.err"
    fail "velora-export --demo"
}
grep -qx "Finish" "$scratch/run.out" || fail "no Finish: $(cat "$scratch/run.out")"
set -- "$home"/exports/KORDAN-PENJUALAN-*.csv
[ $# -eq 1 ] && [ -s "$1" ] || fail "sales file: $*"
set -- "$home"/exports/KORDAN-MASTER-*.xls
[ $# -eq 1 ] && [ -s "$1" ] || fail "product master: $*"
/usr/bin/python3 -c 'import sys, xlrd; sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); assert sheet.nrows > 5' "$1" ||
    fail "xlrd cannot read the product master"
[ -f "$home/.local/share/velora-exporter/kordan-demo.db" ] || fail "demo database not in the user's data folder"

echo "== removing the package"
dpkg --root="$root" --force-not-root --force-script-chrootless --log=/dev/null --purge velora-exporter \
    >"$scratch/dpkg.log" 2>&1 || {
    cat "$scratch/dpkg.log"
    fail "dpkg --purge"
}
left="$(cd "$root" && find . ! -type d ! -path './var/lib/dpkg/*')"
[ -z "$left" ] || fail "left after purge: $left"
[ -f "$settings" ] || fail "the purge touched the user's settings"

if command -v lintian >/dev/null; then
    echo "== lintian"
    lintian --fail-on error "$deb" || fail "lintian reports errors"
fi
echo "package test: all checks passed"
