#!/usr/bin/env bash
# Installs what is missing, builds, and starts the workstation on the embedded
# demo database (created on first start in the user's data directory).
# Extra arguments are passed to qinglan-pharmacy.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  shot="$PWD/build/qinglan-demo.png"
  echo "No display found. To use the workstation, run this command from a desktop session,"
  echo "or in a virtual display: apt-get install xvfb && xvfb-run -a bash scripts/start-demo.sh"
  echo "Saving a picture of the started window instead: $shot"
  exec env QT_QPA_PLATFORM=offscreen build/bin/qinglan-pharmacy --demo --screenshot "$shot" "$@"
fi
exec build/bin/qinglan-pharmacy --demo "$@"
