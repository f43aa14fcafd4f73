#!/usr/bin/env bash
# The Debian package as a hospital gets it: made by CPack from the build tree
# the other tests ran on (no second build), its dependencies, its files and
# their modes, and the installed programs started from a scratch root with
# the system's Qt. A real dpkg -i only on a CI machine run as root.
# Usage: check_package.sh BUILD_DIR [CPACK]
set -euo pipefail
build=$(cd "$1" && pwd)
cpack=${2:-cpack}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && "$cpack" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack"; }
debs=("$scratch"/out/qinglan-pharmacy_*_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single qinglan-pharmacy_<version>_<arch>.deb in $scratch/out"
deb=${debs[0]}
version=$(dpkg-deb --field "$deb" Version)
[[ $(basename "$deb") == "qinglan-pharmacy_${version}_$(dpkg --print-architecture).deb" ]] || fail "file name $(basename "$deb")"

# Qt, its translations and the fonts are dependencies, never bundled.
depends=$(dpkg-deb --field "$deb" Depends)
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libqt6charts6 libsqlite3-0 libodbc2 \
              qt6-translations-l10n fonts-noto-cjk; do
  grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
contents=$(dpkg-deb --contents "$deb")
if grep -Eq 'libQt6|\.qm$|\.ttc$|qinglan-bench|test_' <<<"$contents"; then
  fail "bundles what it should depend on, or a tool that is not shipped: $(grep -E 'libQt6|\.qm$|\.ttc$|qinglan-bench|test_' <<<"$contents")"
fi
[ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)" = "/etc/qinglan/pharmacy.ini" ] || fail "conffiles"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./postinst | sh -n || fail "postinst does not parse"

root=$scratch/root
dpkg -x "$deb" "$root"
for f in usr/bin/qinglan-pharmacy usr/bin/qinglan-sql usr/share/applications/qinglan-pharmacy.desktop \
         usr/share/icons/hicolor/scalable/apps/qinglan-pharmacy.svg \
         usr/share/man/man1/qinglan-pharmacy.1.gz usr/share/man/man1/qinglan-sql.1.gz etc/qinglan/pharmacy.ini; do
  [ -f "$root/$f" ] || fail "missing /$f"
done
[ "$(stat -c %a "$root/etc/qinglan/pharmacy.ini")" = 640 ] || fail "pharmacy.ini mode $(stat -c %a "$root/etc/qinglan/pharmacy.ini")"
grep -q '^Name\[zh_CN\]=青岚药房发药及管理系统$' "$root/usr/share/applications/qinglan-pharmacy.desktop" || fail "desktop name"
grep -q '^Icon=qinglan-pharmacy$' "$root/usr/share/applications/qinglan-pharmacy.desktop" || fail "desktop icon"
for page in qinglan-pharmacy qinglan-sql; do
  warnings=$(zcat "$root/usr/share/man/man1/$page.1.gz" | groff -k -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "man page $page: $warnings"
done

# The installed programs run on the system's Qt, from nothing of the build.
run() { env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen "$@"; }
if ldd "$root/usr/bin/qinglan-pharmacy" | grep -q "$build"; then fail "links the build tree"; fi
[ "$(run "$root/usr/bin/qinglan-pharmacy" --version)" = "qinglan-pharmacy $version" ] || fail "--version"
run "$root/usr/bin/qinglan-pharmacy" --help | grep -q -- '--settings <FILE>' || fail "--help"
run "$root/usr/bin/qinglan-sql" --help | grep -q -- '--check' || fail "qinglan-sql --help"
run "$root/usr/bin/qinglan-sql" --database "$scratch/demo.db" --init demo || fail "qinglan-sql --init demo"
[ "$(run "$root/usr/bin/qinglan-sql" --database "$scratch/demo.db" "select count(*) as n from caozuo" | tail -1)" -gt 0 ] \
  || fail "the demo database has no users"
run "$root/usr/bin/qinglan-sql" --database "$scratch/demo.db" --check >/dev/null || fail "--check on the demo"
# The example settings name no server: the workstation says what to fill in.
if out=$(run "$root/usr/bin/qinglan-pharmacy" --settings "$root/etc/qinglan/pharmacy.ini" 2>&1); then
  fail "started without a server"
fi
grep -q 'No SQL Server is configured' <<<"$out" || fail "example settings: $out"

if [ "${CI:-}" = true ] && [ "$(id -u)" -eq 0 ]; then
  dpkg -i "$deb"
  trap 'dpkg --purge qinglan-pharmacy >/dev/null || true; rm -rf "$scratch"' EXIT
  [ "$(run qinglan-pharmacy --version)" = "qinglan-pharmacy $version" ] || fail "installed --version"
  [ "$(stat -c '%a %U %G' /etc/qinglan/pharmacy.ini)" = "640 root qinglan" ] || fail "installed settings file"
  echo "installed with dpkg -i and purged"
else
  echo "dpkg -i skipped (only on CI as root)"
fi
echo "package $(basename "$deb") checked"
