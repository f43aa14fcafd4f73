#!/usr/bin/env bash
# Builds everything and runs every test, offscreen. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "$(nproc)"

# Every test once more, built with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/. Any report fails the run. Left out: the two checks that run
# none of the workstation's code (the Python layer check, the Debian package).
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQINGLAN_SANITIZE=ON >/dev/null
cmake --build build-asan
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
  ctest --test-dir build-asan --output-on-failure -j "$(nproc)" -LE outside
