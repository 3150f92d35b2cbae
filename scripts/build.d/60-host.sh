#!/usr/bin/env bash
# Builds everything in the CMake tree: the host (which packs web/ into its asset table) and tools.
set -euo pipefail
cd "$ULMA_ROOT"
cmake --build "$ULMA_BUILD" -j "$ULMA_JOBS"
