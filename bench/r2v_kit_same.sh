#!/bin/bash
# Whether two builds of the quality kit convert every kit page to the same
# bytes: every page of both sets, every scan (clean, ragged, blur, turned,
# dither, dither-disc), 300 and 400 dpi, drawing and contour mode. For a
# change meant to leave the conversion's output as it is (speed, memory).
#
# Usage: bench/r2v_kit_same.sh OLD_KIT NEW_KIT [WORK_DIR]
#   OLD_KIT, NEW_KIT   two bench_r2v_kit programs (keep a copy of the old one)
#   WORK_DIR           the scans and the old outputs, made on the first run
#                      and reused (default /tmp/r2v_kit_same)
# Prints each output that differs and ends 1 when any does.
set -euo pipefail
old=$(realpath "$1")
new=$(realpath "$2")
work=${3:-/tmp/r2v_kit_same}
jobs=${JOBS:-3}
here=$(cd "$(dirname "$0")/.." && pwd)
pages=$here/build/release/bench/r2v_kit_pages
mkdir -p "$work/old" "$work/new"
if [[ ! -f $work/scans/.done ]]; then
  # The kit writes each scan's TIFF into the kept folder (and converts it,
  # which is not used here).
  "$old" --set all --dpi both --degrade clean,ragged,blur,turned,dither,dither-disc \
    --no-potrace --pages "$pages" --keep "$work/scans" >/dev/null
  touch "$work/scans/.done"
fi

# One conversion with one program: NAME MODE PROGRAM OUTDIR
convert() {
  local tif=$1 mode=$2 program=$3 out=$4
  local name
  name=$(basename "$tif" .tif)
  local dxf=$out/$name-$mode.dxf
  [[ $out == "$work/old" && -f $dxf.done ]] && return 0
  rm -f "$dxf" "$dxf.status"
  if [[ $mode == contour ]]; then
    "$program" --convert "$tif" "$dxf" --contour >"$dxf.out" 2>&1 || echo "exit $?" >>"$dxf.out"
  else
    "$program" --convert "$tif" "$dxf" >"$dxf.out" 2>&1 || echo "exit $?" >>"$dxf.out"
  fi
  touch "$dxf.done"
}
export -f convert
export work

for side in old new; do
  program=$old
  [[ $side == new ]] && program=$new
  for tif in "$work"/scans/*.tif; do
    for mode in drawing contour; do
      echo "$tif $mode $program $work/$side"
    done
  done | xargs -P "$jobs" -n 4 bash -c 'convert "$@"' _
done

differ=0 same=0
for tif in "$work"/scans/*.tif; do
  name=$(basename "$tif" .tif)
  for mode in drawing contour; do
    for suffix in .dxf .dxf.status .dxf.out; do
      a=$work/old/$name-$mode$suffix b=$work/new/$name-$mode$suffix
      if [[ -f $a || -f $b ]] && ! cmp -s "$a" "$b"; then
        echo "differs: $name $mode $suffix"
        differ=$((differ + 1))
      else
        same=$((same + 1))
      fi
    done
  done
done
echo "$same files the same, $differ differ"
[[ $differ -eq 0 ]]
