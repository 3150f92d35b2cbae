#!/usr/bin/env bash
# Configures the one CMake tree (host, build tools, their tests).
set -euo pipefail
cd "$ULMA_ROOT"
if [[ ! -f "$ULMA_BUILD/build.ninja" ]]; then
  cmake -S . -B "$ULMA_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
