#!/usr/bin/env bash
# Pure modules and engines with fakes, under node's test runner.
set -euo pipefail
node --test test/unit/
