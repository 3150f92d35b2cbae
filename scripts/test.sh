#!/usr/bin/env bash
# Runs every test layer in scripts/test.d in order and fails if any layer fails.
# Each layer prints its runner's own summary.
set -uo pipefail
cd "$(dirname "$0")/.."
export ULMA_ROOT=$PWD
export ULMA_BUILD=${ULMA_BUILD:-$PWD/build}
shopt -s nullglob
failed=()
for layer in scripts/test.d/*.sh; do
  echo "=== $(basename "$layer" .sh)"
  if ! bash "$layer"; then failed+=("$(basename "$layer" .sh)"); fi
done
if ((${#failed[@]})); then
  echo "FAILED layers: ${failed[*]}"
  exit 1
fi
echo "all test layers passed"
