#!/usr/bin/env bash
# Assembles the hand-landmark model (web/assets/mediapipe/hand_landmarker.task) from the npm
# package @mediapipe/hands; the tool rewrites it only when its bytes change. A model given with
# ULMA_HAND_MODEL is used instead.
set -euo pipefail
cd "$ULMA_ROOT"
src=node_modules/@mediapipe/hands
out=web/assets/mediapipe/hand_landmarker.task
mkdir -p web/assets/mediapipe
if [[ -n "${ULMA_HAND_MODEL:-}" ]]; then
  rm -f web/assets/mediapipe/MODEL.txt  # that note describes only the model this step assembles
  echo "handmodel: using ULMA_HAND_MODEL"
  exit 0
fi
[[ -d "$src" ]] || { echo "handmodel: $src is missing (run make setup)" >&2; exit 1; }
node tools/handmodel/build-hand-model.js "$src" "$out"
put_text() { # write text from stdin to a file only when it differs
  local tmp; tmp=$(mktemp)
  cat >"$tmp"
  if cmp -s "$tmp" "$1"; then rm -f "$tmp"; else mv "$tmp" "$1"; chmod 644 "$1"; fi
}
version=$(node -p "require('./$src/package.json').version")
put_text web/assets/mediapipe/MODEL.txt <<TXT
Hand-landmark model: hand_landmarker.task is assembled at build time by
tools/handmodel/build-hand-model.js from the npm package @mediapipe/hands@$version by Google
LLC, licensed under the Apache License, Version 2.0 (see LICENSE in this folder). It holds two
files of that package, their model bytes unchanged: hand_detector.tflite is
palm_detection_full.tflite (bytes 11 to 2341291 of hands_solution_packed_assets.data) and
hand_landmarks_detector.tflite is hand_landmark_full.tflite. To each the tool adds TFLite model
metadata of its own (an RGB image input normalised with mean 0 and std 255), which the runtime
requires. The archive is a stored (uncompressed) ZIP.
TXT
echo "handmodel: $out"
