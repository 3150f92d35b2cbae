#!/usr/bin/env bash
# The built-in edition, sealed by the front end's own code (rewritten only when it changes).
set -euo pipefail
cd "$ULMA_ROOT"
node tools/editions/write-editions.js web/editions
