#!/usr/bin/env bash
# Starts ULMA Studio (set ULMA_FLAVOUR=player for VASK Player). Without a display it starts
# under Xvfb so `make run` still works on a headless machine.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ULMA_BUILD:-$PWD/build}
exe=$build/host/ulma-studio
[[ "${ULMA_FLAVOUR:-studio}" == player ]] && exe=$build/host/vask-player
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  echo "run: no display found; starting under Xvfb"
  exec scripts/xvfb-run.sh "$exe" "$@"
fi
exec "$exe" "$@"
