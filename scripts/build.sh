#!/usr/bin/env bash
# Installs the Debian packages the workstation and its tests need when missing
# (poppler-utils: the printing test reads its PDF back; libicu-dev: the embedded
# database's Chinese collation; qt6-translations-l10n: Qt's own Chinese for
# standard buttons and dialogs; sqlfluff: the tests parse the SQL Server
# scripts with its T-SQL dialect; libxlsxwriter-dev: grids exported to Excel;
# qt6-charts-dev: the query tabs' charts; unzip: the export test reads the
# workbook back; python3: the layers check reads the sources; libsqliteodbc:
# the SQL Server backend's ODBC code is tested through unixODBC on this
# driver; dpkg-dev, file, groff-base: CPack's Debian package and its test),
# then
# configures and builds into build/ (executables in build/bin/).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ qt6-base-dev libqt6sql6-sqlite libqt6sql6-odbc tdsodbc unixodbc-dev
          libsqlite3-dev libicu-dev libgl-dev fonts-noto-cjk ccache poppler-utils qt6-translations-l10n sqlfluff
          libxlsxwriter-dev qt6-charts-dev unzip pkg-config python3 libsqliteodbc dpkg-dev file groff-base)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if [ "$(id -u)" -eq 0 ]; then apt-get update -q && apt-get install -y -q "${missing[@]}"
  else sudo apt-get update -q && sudo apt-get install -y -q "${missing[@]}"; fi
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
