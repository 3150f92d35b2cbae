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
run() { # threads → seconds
  local t0 t1
  t0=$(date +%s.%N)
  "$GEN" --out "$WORK/$1/assets" --icons "$WORK/$1/icons" --jobs "$1" --force --quiet >"$WORK/$1.log"
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc
}
all=$(run "$cores")
one=$(run 1)
printf '%-34s %12s\n' "assetgen" "value"
printf '%-34s %12.1f\n' "full run, $cores threads (s)" "$all"
printf '%-34s %12.1f\n' "full run, 1 thread (s)" "$one"
printf '%-34s %12.2f\n' "speed-up" "$(echo "$one / $all" | bc -l)"
total=0
for kind in bank chambers listening specimen specimen2 brand product; do
  bytes=$(du -sb "$WORK/$cores/assets/$kind" | cut -f1)
  total=$((total + bytes))
  printf '%-34s %12.2f\n' "$kind (MB)" "$(echo "$bytes / 1000000" | bc -l)"
done
for ext in ogg wav; do
  bytes=$(find "$WORK/$cores/assets/bank" -name "*.$ext" -printf '%s\n' | paste -sd+ | bc)
  printf '%-34s %12.2f\n' "  bank .$ext (MB)" "$(echo "$bytes / 1000000" | bc -l)"
done
printf '%-34s %12.2f\n' "total generated (MB)" "$(echo "$total / 1000000" | bc -l)"
