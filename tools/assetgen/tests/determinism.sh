#!/usr/bin/env bash
# Two full runs of the generator into fresh folders must give the same SHA-256 for every file.
set -euo pipefail
gen=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for run in a b; do
  "$gen" --out "$tmp/$run/assets" --icons "$tmp/$run/icons" --force --quiet >/dev/null
  (cd "$tmp/$run" && find . -type f -print0 | sort -z | xargs -0 sha256sum) >"$tmp/$run.sums"
done
count=$(wc -l <"$tmp/a.sums")
if ! diff -q "$tmp/a.sums" "$tmp/b.sums" >/dev/null; then
  diff "$tmp/a.sums" "$tmp/b.sums" | head -20
  echo "determinism: files differ between two runs"
  exit 1
fi
echo "determinism: $count files identical across two runs"
