#!/usr/bin/env bash
# Builds the workstation (scripts/build.sh) and the Debian package
# build/package/qinglan-pharmacy_<version>_<arch>.deb: both programs, the
# desktop entry, the manual pages and the example settings file; Qt and the
# fonts are dependencies. Install it with: apt install ./build/package/*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
(cd build && cpack -G DEB -B "$PWD/package")
ls -1 build/package/*.deb
