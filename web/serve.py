#!/usr/bin/env python3
"""Local development server for the front end: serves this folder on 127.0.0.1 only.

Usage: python3 serve.py [port]   (8093 by default)

Modules are served as text/javascript (the browser refuses modules typed as plain text) and
never cached, so an edited module is never stale; files under /assets/ keep an hour.
"""
import http.server
import os
import sys
from functools import partial

ROOT = os.path.dirname(os.path.abspath(__file__))
REAL_ROOT = os.path.realpath(ROOT)
HOST = "127.0.0.1"
DEFAULT_PORT = 8093
# A page load opens dozens of connections at once; the standard library's queue of 5 drops the
# rest into the kernel's one-second retry.
LISTEN_BACKLOG = 1024
# A connection that sends no request in this time is closed, so idle ones do not hold threads.
IDLE_TIMEOUT_S = 5
ASSETS = os.path.join(REAL_ROOT, "assets")
# The public pages' clean addresses, as the web host answers them, so their links work here.
PAGES = {
    "/facilitators": "/facilitators.html",
    "/facilitators/": "/facilitators.html",
    "/experience": "/experience.html",
    "/experience/": "/experience.html",
    "/catalogue": "/catalogue.html",
    "/catalogue/": "/catalogue.html",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    timeout = IDLE_TIMEOUT_S
    # The file a request resolved to and the status sent; the cache header is chosen from them,
    # never from the raw path ("/assets/../src/x.js" is a module, not an asset).
    resolved = None
    status = None
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".js": "text/javascript",
        ".mjs": "text/javascript",
        ".wasm": "application/wasm",
    }

    def send_head(self):
        path, sep, query = self.path.partition("?")
        if path.split("#", 1)[0] in PAGES:
            self.path = PAGES[path.split("#", 1)[0]] + sep + query
        # A path no file can have (a NUL byte, a name the system refuses) is a bad request.
        try:
            local = self.translate_path(self.path)
            if "\0" in local:
                raise ValueError("NUL in path")
            real = os.path.realpath(local)
            os.stat(real)
        except FileNotFoundError:
            pass
        except (ValueError, OSError):
            self.send_error(400, "Bad request path")
            return None
        # The base class already drops ".." components; a link that leads out of the folder is
        # refused as well.
        if real != REAL_ROOT and not real.startswith(REAL_ROOT + os.sep):
            self.send_error(404, "File not found")
            return None
        self.resolved = real
        return super().send_head()

    def send_response_only(self, code, message=None):
        self.status = code
        super().send_response_only(code, message)

    def end_headers(self):
        # An error is never cached: a missing asset may be generated a moment later.
        asset = self.resolved is not None and self.resolved.startswith(ASSETS + os.sep) and self.status < 400
        self.send_header("Cache-Control", "max-age=3600" if asset else "no-store")
        super().end_headers()

    def log_message(self, format, *args):  # noqa: A002 - the base class's signature
        pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = LISTEN_BACKLOG

    def handle_error(self, request, client_address):
        # A browser that drops a connection mid-answer is routine, not worth a traceback.
        if isinstance(sys.exc_info()[1], ConnectionError):
            return
        super().handle_error(request, client_address)


def main(argv):
    try:
        port = int(argv[1]) if len(argv) > 1 else DEFAULT_PORT
    except ValueError:
        sys.stderr.write(f"serve.py: the port must be an integer, not {argv[1]!r}\n")
        return 2
    handler = partial(Handler, directory=ROOT)
    try:
        server = Server((HOST, port), handler)
    except (OSError, OverflowError) as error:
        sys.stderr.write(f"serve.py: cannot listen on {HOST}:{port}: {error}\n")
        return 1
    with server:
        print(f"Serving {ROOT} at http://{HOST}:{server.server_address[1]}/ (no-store)", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
