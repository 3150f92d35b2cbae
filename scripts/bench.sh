#!/usr/bin/env bash
# Runs every benchmark driver in bench/ (shell or node); each prints its own table, then the time
# it took. Every driver runs even after one fails; a failed driver fails the whole run.
set -uo pipefail
cd "$(dirname "$0")/.."
export ULMA_ROOT=$PWD
export ULMA_BUILD=${ULMA_BUILD:-$PWD/build}
shopt -s nullglob
failed=()
start=$SECONDS
for b in bench/*.sh bench/*.bench.js; do
  echo "=== $(basename "$b")"
  t=$SECONDS
  case "$b" in
    *.sh) bash "$b" ;;
    *.js) node "$b" ;;
  esac
  status=$?
  echo "($(basename "$b"): $((SECONDS - t)) s)"
  if ((status != 0)); then
    echo "(benchmark $b failed with status $status)"
    failed+=("$(basename "$b")")
  fi
done
echo "bench: $((SECONDS - start)) s in all"
if ((${#failed[@]})); then
  echo "FAILED benchmarks: ${failed[*]}"
  exit 1
fi
