#!/usr/bin/env bash
# The real executables in a real window under Xvfb with a private session bus.
set -euo pipefail
if ! find test/desktop -name '*.test.js' | grep -q .; then echo "desktop: no tests yet"; exit 0; fi
scripts/xvfb-run.sh node --test --test-concurrency=1 test/desktop/
