#!/usr/bin/env bash
# Pages, audio renders and canvases in headless Chromium (playwright-core).
set -euo pipefail
if ! find test/browser -name '*.test.js' | grep -q .; then echo "browser: no tests yet"; exit 0; fi
node --test --test-concurrency="${ULMA_BROWSER_JOBS:-4}" test/browser/
