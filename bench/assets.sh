#!/usr/bin/env bash
# The asset generator: wall time of a full run on all cores and on one, and the bytes it
# writes by kind. Runs into a temporary folder, so the working tree is untouched.
set -euo pipefail
ROOT=${ULMA_ROOT:-$(cd "$(dirname "$0")/.." && pwd)}
BUILD=${ULMA_BUILD:-$ROOT/build}
GEN=$BUILD/tools/assetgen/assetgen
if [[ ! -x $GEN ]]; then echo "assets bench: no generator at $GEN (run make build)"; exit 1; fi
WORK=$(mktemp -d "${TMPDIR:-/tmp}/ulma-assets-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cores=$(nproc)
mb() { awk -v b="$1" 'BEGIN { print b / 1000000 }'; }
run() { # threads → seconds
  local t0 t1
  t0=$(date +%s.%N)
  "$GEN" --out "$WORK/$1/assets" --icons "$WORK/$1/icons" --jobs "$1" --force --quiet >"$WORK/$1.log"
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }' 
}
all=$(run "$cores")
eight=$(run 8)
one=$(run 1)
printf '%-34s %12s\n' "assetgen" "value"
printf '%-34s %12.1f\n' "full run, $cores threads (s)" "$all"
printf '%-34s %12.1f\n' "full run, 8 threads (s)" "$eight"
printf '%-34s %12.1f\n' "full run, 1 thread (s)" "$one"
printf '%-34s %12.2f\n' "speed-up" "$(awk -v a="$one" -v b="$all" 'BEGIN { print a / b }')"
total=0
for kind in bank chambers listening specimen specimen2 brand product; do
  bytes=$(du -sb "$WORK/$cores/assets/$kind" | cut -f1)
  total=$((total + bytes))
  printf '%-34s %12.2f\n' "$kind (MB)" "$(mb "$bytes")"
done
for ext in ogg wav; do
  bytes=$(find "$WORK/$cores/assets/bank" -name "*.$ext" -printf '%s\n' | awk '{ s += $1 } END { print s }')
  printf '%-34s %12.2f\n' "  bank .$ext (MB)" "$(mb "$bytes")"
done
printf '%-34s %12.2f\n' "total generated (MB)" "$(mb "$total")"
