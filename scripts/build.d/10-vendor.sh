#!/usr/bin/env bash
# Copies the vendored front-end files from node_modules into web/assets/: IBM Plex Mono
# (weights 200–500, latin and latin-ext WOFF2) with its style sheet, and the hand-landmark
# runtime (@mediapipe/tasks-vision) with its licence and our attribution. The hand model is
# assembled by the next step (15-handmodel.sh), or copied from ULMA_HAND_MODEL when that names
# one; nothing is downloaded.
set -euo pipefail
cd "$ULMA_ROOT"
fonts_src=node_modules/@fontsource/ibm-plex-mono/files
mp_src=node_modules/@mediapipe/tasks-vision
fonts=web/assets/fonts
mp=web/assets/mediapipe
for need in "$fonts_src" "$mp_src/wasm"; do
  [[ -d "$need" ]] || { echo "vendor: $need is missing (run make setup)" >&2; exit 1; }
done
mkdir -p "$fonts" "$mp/wasm"

put() { # copy only when the bytes differ, so later steps see unchanged inputs
  if ! cmp -s "$1" "$2"; then cp "$1" "$2.tmp" && mv "$2.tmp" "$2"; fi
}
put_text() { # write text from stdin to a file only when it differs
  local tmp; tmp=$(mktemp)
  cat >"$tmp"
  if cmp -s "$tmp" "$1"; then rm -f "$tmp"; else mv "$tmp" "$1"; chmod 644 "$1"; fi
}

LATIN='U+0000-00FF,U+0131,U+0152-0153,U+02BB-02BC,U+02C6,U+02DA,U+02DC,U+0304,U+0308,U+0329,U+2000-206F,U+20AC,U+2122,U+2191,U+2193,U+2212,U+2215,U+FEFF,U+FFFD'
LATIN_EXT='U+0100-02BA,U+02BD-02C5,U+02C7-02CC,U+02CE-02D7,U+02DD-02FF,U+0304,U+0308,U+0329,U+1D00-1DBF,U+1E00-1E9F,U+1EF2-1EFF,U+2020,U+20A0-20AB,U+20AD-20C4,U+2113,U+2C60-2C7F,U+A720-A7FF'
{
  echo "/* IBM Plex Mono (SIL Open Font License 1.1), from @fontsource/ibm-plex-mono. */"
  for w in 200 300 400 500; do
    for subset in latin-ext latin; do
      file="ibm-plex-mono-$subset-$w-normal.woff2"
      put "$fonts_src/$file" "$fonts/$file"
      range=$LATIN; [[ $subset == latin-ext ]] && range=$LATIN_EXT
      cat <<CSS
@font-face {
  font-family: 'IBM Plex Mono';
  font-style: normal;
  font-display: swap;
  font-weight: $w;
  src: url(./$file) format('woff2');
  unicode-range: $range;
}
CSS
    done
  done
} | put_text "$fonts/plex-mono.css"
put node_modules/@fontsource/ibm-plex-mono/LICENSE "$fonts/LICENSE"  # the OFL travels with the fonts

put "$mp_src/vision_bundle.mjs" "$mp/vision_bundle.mjs"
for f in vision_wasm_internal.js vision_wasm_internal.wasm vision_wasm_nosimd_internal.js vision_wasm_nosimd_internal.wasm; do
  put "$mp_src/wasm/$f" "$mp/wasm/$f"
done
put /usr/share/common-licenses/Apache-2.0 "$mp/LICENSE"
version=$(node -p "require('./$mp_src/package.json').version")
put_text "$mp/ATTRIBUTION.txt" <<TXT
Hand-landmark runtime: MediaPipe Tasks Vision $version by Google LLC, licensed under the
Apache License, Version 2.0 (see LICENSE in this folder). The files vision_bundle.mjs and
wasm/ are copied unchanged from the npm package @mediapipe/tasks-vision@$version.
Hand-landmark model: hand_landmarker.task is assembled at build time from the npm package
@mediapipe/hands by Google LLC (Apache License, Version 2.0); MODEL.txt in this folder says
how. A build given ULMA_HAND_MODEL ships that file instead.
TXT
if [[ -n "${ULMA_HAND_MODEL:-}" ]]; then
  [[ -f "$ULMA_HAND_MODEL" ]] || { echo "vendor: ULMA_HAND_MODEL=$ULMA_HAND_MODEL is not a file" >&2; exit 1; }
  put "$ULMA_HAND_MODEL" "$mp/hand_landmarker.task"
fi
echo "vendor: fonts and hand-landmark runtime in web/assets/"
