#!/usr/bin/env bash
# Runs every benchmark driver in bench/ (shell or node); each prints its own table.
set -uo pipefail
cd "$(dirname "$0")/.."
export ULMA_ROOT=$PWD
export ULMA_BUILD=${ULMA_BUILD:-$PWD/build}
shopt -s nullglob
for b in bench/*.sh bench/*.bench.js; do
  echo "=== $(basename "$b")"
  case "$b" in
    *.sh) bash "$b" ;;
    *.js) node "$b" ;;
  esac || echo "(benchmark $b failed)"
done
