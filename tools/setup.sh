#!/usr/bin/env bash
# Makes sure the Debian 12 packages the build and the tests need are present. As root it installs
# what is missing with apt-get; otherwise it prints the one line to run and fails.
set -euo pipefail
# libasan8, libubsan1 and libtsan2 (which g++ brings anyway) are the runtimes of the asan and
# tsan presets that ./test.sh runs; clang and libclang-rt-14-dev (libFuzzer) build its fuzz preset;
# clang-format and clang-tidy check the sources' layout and rules (tools/checkstyle.sh).
# fonts-dejavu-extra gives DejaVu Sans Condensed, the narrowest of the window's fonts that
# Debian has: with DejaVu Sans alone the labels run under their fields.
packages=(cmake g++ make qt6-base-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core
          fonts-dejavu-extra libasan8 libubsan1 libtsan2 clang libclang-rt-14-dev clang-format
          clang-tidy)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "Missing packages. Run:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
