#!/usr/bin/env bash
# The web build: dist-web holds the front end's files as they are (no bundler), with the
# enquiry address written into the public module. The local development server stays out.
# Files are hard links where the file system allows, so the step takes a moment.
set -euo pipefail
cd "$ULMA_ROOT"
out=dist-web
tmp=$(mktemp -d "$ULMA_ROOT/.dist-web.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cp -al web/. "$tmp/" 2>/dev/null || { rm -rf "$tmp"; mkdir "$tmp"; cp -a web/. "$tmp/"; }
rm -f "$tmp/serve.py"
# A new file, not an edit through the hard link: web/public.js keeps its placeholder.
enquiry=${ULMA_ENQUIRY:-}
node -e '
  const fs = require("fs");
  const [file, target] = process.argv.slice(1);
  const text = fs.readFileSync(file, "utf8").replace("__ULMA_ENQUIRY__", () => target.replace(/[\\\x27\n\r]/g, ""));
  fs.unlinkSync(file);
  fs.writeFileSync(file, text);
' "$tmp/public.js" "$enquiry"
chmod -R a+rX "$tmp"
rm -rf "$out.old"
[[ -d $out ]] && mv "$out" "$out.old"
mv "$tmp" "$out"
trap - EXIT
rm -rf "$out.old"
echo "web build: $out ($(find "$out" -type f | wc -l) files)"
