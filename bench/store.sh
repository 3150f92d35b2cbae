#!/usr/bin/env bash
# The document store's cost: saves per second (each one written, flushed to disk and renamed)
# of a 4 KiB and a 16 MiB document, and the time to list a shelf of 10,000 files. The driver
# (bench/store_bench.cpp) is built with the host.
set -euo pipefail
ROOT=${ULMA_ROOT:-$(cd "$(dirname "$0")/.." && pwd)}
BUILD=${ULMA_BUILD:-$ROOT/build}
DRIVER=$BUILD/bench/ulma-store-bench
if [[ ! -x $DRIVER ]]; then echo "store bench: no driver at $DRIVER (run make build)" >&2; exit 1; fi
WORK=$(mktemp -d "${TMPDIR:-/tmp}/ulma-store-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/home"
"$DRIVER" "$WORK/home"
echo "(on $(df -T "$WORK" | awk 'NR==2 {print $2}') at $WORK; every save ends with fsync of the file and of its folder)"
