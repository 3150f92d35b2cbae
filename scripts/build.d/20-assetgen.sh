#!/usr/bin/env bash
# Builds the asset generator and runs it into web/assets/ (sounds, rooms, excerpts, images) and
# $ULMA_BUILD/icons/ (window icon). Jobs whose generator and parameters are unchanged are skipped.
set -euo pipefail
cd "$ULMA_ROOT"
cmake --build "$ULMA_BUILD" --target assetgen -j "$ULMA_JOBS" >/dev/null
"$ULMA_BUILD/tools/assetgen/assetgen" --out web/assets --icons "$ULMA_BUILD/icons" \
  --stamps "$ULMA_BUILD/assetgen-stamps" --jobs "$ULMA_JOBS" --quiet
