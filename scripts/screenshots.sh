#!/usr/bin/env bash
# Renews every picture of the pharmacist's guide (docs/guide/*.png): each tab
# and window of the workstation, taken by the program itself (--screenshot)
# from a fresh demo hospital, offscreen, then reduced to 256 colours with
# pngquant (installed when missing) so that each stays a few tens of KB.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v pngquant >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y -q pngquant; else sudo apt-get install -y -q pngquant; fi
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target qinglan-pharmacy qinglan-sql

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QT_QPA_PLATFORM=offscreen
build/bin/qinglan-sql --init demo --database "$scratch/demo.db"
cp "$scratch/demo.db" "$scratch/login.db"
build/bin/qinglan-sql --database "$scratch/login.db" "update queryset set is_yflogin=1" >/dev/null

out=docs/guide
mkdir -p "$out"
rm -f "$out"/*.png
# picture name, tab, and the button or list that opens a window (- for none)
while read -r name tab press; do
  args=(--database "$scratch/demo.db" --screenshot "$scratch/$name.png" --tab "$tab")
  [ "$press" = - ] || args+=(--press "$press")
  build/bin/qinglan-pharmacy "${args[@]}" 2>/dev/null
done <<'LIST'
tab-inpatient 住院发药 -
window-ward-draw 住院发药 BtnDraw
tab-outpatient 门诊发药 -
window-charge-detail 门诊发药 DBGridEh7
window-charging 门诊发药 BtnHJSF
tab-transfer-plan 调拨计划 -
tab-transfer-check 调拨核对 -
tab-stocktake 药房盘点 -
window-stocktake 药房盘点 BitBtn26
tab-loss-return 报损退库 -
tab-purchase-sale 进销查询 -
tab-ledger 药品台帐 -
tab-funds 资金统计 -
window-reconciliation 资金统计 Button1
tab-history 历史处方 -
tab-ranking 开单查询 -
LIST
build/bin/qinglan-pharmacy --database "$scratch/login.db" --screenshot "$scratch/login.png" 2>/dev/null

for shot in "$scratch"/*.png; do
  pngquant --quality=60-95 --speed 1 --strip --force --output "$out/$(basename "$shot")" "$shot"
done
ls -l "$out"
