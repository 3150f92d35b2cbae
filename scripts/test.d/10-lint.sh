#!/usr/bin/env bash
# Lints the front end, tests and scripts.
set -euo pipefail
npx eslint --max-warnings=0 . && echo "lint: 0 problems"
