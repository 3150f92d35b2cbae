#!/usr/bin/env bash
# GoogleTest suites of the host and the build tools, through ctest.
set -euo pipefail
if [[ ! -f "$ULMA_BUILD/CTestTestfile.cmake" ]]; then echo "host: no build found at $ULMA_BUILD"; exit 1; fi
ctest --test-dir "$ULMA_BUILD" --output-on-failure -j "$(nproc)"
