#!/usr/bin/env bash
# The web build: dist-web holds the front end's files as they are (no bundler), with the
# enquiry address written into the public module and every page stamped as the public demo.
# The local development server stays out.
# Files are hard links where the file system allows, so the step takes a moment.
set -euo pipefail
cd "$ULMA_ROOT"
out=dist-web
tmp=$(mktemp -d "$ULMA_ROOT/.dist-web.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cp -al web/. "$tmp/" 2>/dev/null || { rm -rf "$tmp"; mkdir "$tmp"; cp -a web/. "$tmp/"; }
rm -f "$tmp/serve.py"
# New files, not edits through the hard links: web/ keeps public.js with its enquiry token and
# its full-profile pages, which the desktop window and the development server serve. Every page of the web build
# carries the public-demo stamp, so no address a visitor types opens the full instrument.
enquiry=${ULMA_ENQUIRY:-}
node -e '
  const fs = require("fs");
  const path = require("path");
  const [dir, target] = process.argv.slice(1);
  const rewrite = (file, edit) => {
    const text = edit(fs.readFileSync(file, "utf8"));
    fs.unlinkSync(file);
    fs.writeFileSync(file, text);
  };
  rewrite(path.join(dir, "public.js"), (t) => t.replace("__ULMA_ENQUIRY__", () => target.replace(/[\\\x27\n\r]/g, "")));
  const stamp = "<meta name=\"ulma-runtime-profile\" content=\"web-demo\">";
  for (const name of fs.readdirSync(dir).filter((n) => n.endsWith(".html"))) {
    rewrite(path.join(dir, name), (t) => {
      if (t.includes("name=\"ulma-runtime-profile\"")) throw new Error(`${name} already names a runtime profile`);
      const head = /<head(\s[^>]*)?>/i.exec(t);
      if (!head) throw new Error(`${name} has no head for the runtime profile`);
      const at = head.index + head[0].length;
      return `${t.slice(0, at)}\n${stamp}${t.slice(at)}`;
    });
  }
' "$tmp" "$enquiry"
chmod -R a+rX "$tmp"
rm -rf "$out.old"
[[ -d $out ]] && mv "$out" "$out.old"
mv "$tmp" "$out"
trap - EXIT
rm -rf "$out.old"
echo "web build: $out ($(find "$out" -type f | wc -l) files)"
