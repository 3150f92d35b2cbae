#!/usr/bin/env bash
# Runs a command in a virtual X display with its own session bus: without a reachable bus every
# launch of the app becomes its own primary instance.
set -euo pipefail
# Software GL only: the host paints the view without compositing, as for a user without a GPU.
# A bench may set WEBKIT_DISABLE_DMABUF_RENDERER=0 to run WebKit's renderer as a user gets it.
export WEBKIT_DISABLE_DMABUF_RENDERER="${WEBKIT_DISABLE_DMABUF_RENDERER:-1}"
export NO_AT_BRIDGE=1
export LIBGL_ALWAYS_SOFTWARE=1
# -noreset: the server otherwise resets when its last client leaves, and a window started in that
# moment finds no display ("cannot open display"), as one test after another's window does.
server_args="-screen 0 1920x1080x24 -noreset"
if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
  exec dbus-run-session -- xvfb-run -a -s "$server_args" "$@"
fi
exec xvfb-run -a -s "$server_args" "$@"
