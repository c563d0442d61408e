#!/usr/bin/env bash
# The Debian package as a user meets it: made by CPack from the build, then checked by lintian,
# which must find no error and no warning, and its changelog's newest entry must be the
# package's version.
#   package_test.sh CPACK BUILD_DIR OUT_DIR
# Exit status 77 is a skip (a tool is not installed here), with the reason on standard output.
set -euo pipefail
export LC_ALL=C.UTF-8

skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }
have() { command -v "$1" >/dev/null 2>&1; }

cpack=$1 build=$2 out=$3
have lintian || skip "lintian is not installed (lintian)"
have dpkg-deb || skip "dpkg-deb is not installed (dpkg)"
have dpkg-shlibdeps || skip "dpkg-shlibdeps, which works out the package's dependencies, is not installed (dpkg-dev)"
have dpkg-parsechangelog || skip "dpkg-parsechangelog is not installed (dpkg-dev)"
have file || skip "file, which CPack uses to find the programs, is not installed (file)"

rm -rf "$out"
mkdir -p "$out"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$out/cpack.log")"
debs=("$out"/sparkburn_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "cpack made no single package: ${debs[*]}"
deb=${debs[0]}

# --pedantic shows the pedantic tags too; only errors and warnings fail the test
lintian --pedantic --display-info --fail-on error,warning "$deb" 2>/dev/null ||
  fail "lintian finds errors or warnings in $(basename "$deb")"

contents=$(dpkg-deb -c "$deb")
for file in copyright changelog.gz; do
  grep -q " \./usr/share/doc/sparkburn/$file$" <<<"$contents" ||
    fail "the package holds no /usr/share/doc/sparkburn/$file"
done
mkdir "$out/tree"
dpkg-deb -x "$deb" "$out/tree"
logged=$(zcat "$out/tree/usr/share/doc/sparkburn/changelog.gz" | dpkg-parsechangelog -l- -S Version)
packaged=$(dpkg-deb -f "$deb" Version)
[[ $logged == "$packaged" ]] ||
  fail "the changelog's newest entry is $logged, the package's version $packaged"
