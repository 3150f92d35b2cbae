#!/usr/bin/env bash
# Runs the build steps in scripts/build.d in order (vendor files, generated assets, editions,
# the native host). Each step skips its work when its inputs have not changed.
# `build.sh assets` stops after the asset steps (those numbered below 50).
set -euo pipefail
cd "$(dirname "$0")/.."
export ULMA_ROOT=$PWD
export ULMA_BUILD=${ULMA_BUILD:-$PWD/build}
export ULMA_JOBS=${ULMA_JOBS:-$(nproc)}
only=${1:-all}
shopt -s nullglob
for step in scripts/build.d/*.sh; do
  n=$(basename "$step"); n=${n%%-*}
  if [[ "$only" == assets && "$n" -ge 50 ]]; then continue; fi
  bash "$step"
done
