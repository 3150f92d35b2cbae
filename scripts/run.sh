#!/usr/bin/env bash
# Starts ULMA Studio (set ULMA_FLAVOUR=player for VASK Player). Without a display it starts
# under Xvfb so `make run` still works on a headless machine. Ctrl+C quits the window as its own
# close does, and the run ends cleanly.
set -euo pipefail
cd "$(dirname "$0")/.."
# Job control (below) takes the terminal through standard error: where that goes to a file, run
# again with it on the terminal and the window's own output still going to the file (fd 3).
if [[ ! -t 2 && -z "${ULMA_RUN_ERR:-}" ]] && { : </dev/tty; } 2>/dev/null; then
  ULMA_RUN_ERR=3 exec bash "$0" "$@" 3>&2 2>/dev/tty
fi
build=${ULMA_BUILD:-$PWD/build}
exe=$build/host/ulma-studio
[[ "${ULMA_FLAVOUR:-studio}" == player ]] && exe=$build/host/vask-player
name=$(basename "$exe")
cmd=("$exe" "$@")
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  echo "run: no display found; starting under Xvfb"
  # shellcheck disable=SC2016
  cmd=(scripts/xvfb-run.sh bash -c '
    echo "run: the window is on display $DISPLAY; to see it, take a picture with"
    echo "  XAUTHORITY=$XAUTHORITY import -display $DISPLAY -window root window.png"
    echo "run: Ctrl+C quits it."
    exec "$0" "$@"' "${cmd[@]}")
fi
status=0
if [[ -t 2 ]]; then
  # With job control the window runs in a process group of its own, so the terminal's Ctrl+C
  # reaches only the foreground watcher (not make, not the bus and display server the window
  # stands on); the watcher hands it to the window alone, which closes through its page.
  set -m
  if [[ -n "${ULMA_RUN_ERR:-}" ]]; then "${cmd[@]}" 2>&3 & else "${cmd[@]}" & fi
  window=$!
  # shellcheck disable=SC2016
  bash -c 'trap "pkill -INT -g $0 -x $1 || kill -INT $0" INT TERM
    while kill -0 "$0" 2>/dev/null; do sleep 0.2; done' "$window" "$name" 2>/dev/null || true
else
  # No terminal: a signal to this script is handed to the window the same way.
  "${cmd[@]}" &
  window=$!
  trap 'pkill -INT -g "$(ps -o pgid= $$ | tr -d " ")" -x "$name" || kill -INT "$window"' INT TERM
fi
# A trapped signal interrupts wait while the window still runs: wait again.
while :; do
  wait "$window" && status=0 || status=$?
  kill -0 "$window" 2>/dev/null || break
done
exit "$status"
