# Runs one script body in WebKitGTK 4.1 (the desktop window's web view, WebGL on and allowed in
# workers, as the host keeps it) on a page served from the repository under ulma://localhost, and prints what the
# body returns. Usage: handmade-webkit.py REPO_ROOT < body.js
import sys
import gi
gi.require_version('Gtk', '3.0')
gi.require_version('WebKit2', '4.1')
from gi.repository import Gio, GLib, Gtk, WebKit2  # noqa: E402

root = sys.argv[1]
body = sys.stdin.read()
TYPES = {'.js': 'text/javascript', '.mjs': 'text/javascript', '.html': 'text/html', '.json': 'application/json',
         '.wasm': 'application/wasm', '.task': 'application/octet-stream'}


def serve(request):
    path = request.get_path()
    try:
        with open(root + path, 'rb') as f:
            data = f.read()
    except OSError:
        request.finish_error(GLib.Error.new_literal(Gio.io_error_quark(), 'not found', Gio.IOErrorEnum.NOT_FOUND))
        return
    response = WebKit2.URISchemeResponse.new(Gio.MemoryInputStream.new_from_bytes(GLib.Bytes.new(data)), len(data))
    ext = path[path.rfind('.'):]
    response.set_content_type(TYPES.get(ext, 'application/octet-stream'))
    request.finish_with_response(response)


context = WebKit2.WebContext.new_ephemeral()
context.register_uri_scheme('ulma', serve)
security = context.get_security_manager()
security.register_uri_scheme_as_secure('ulma')
security.register_uri_scheme_as_cors_enabled('ulma')
view = WebKit2.WebView.new_with_context(context)
view.get_settings().set_enable_webgl(True)
features = WebKit2.Settings.get_all_features()
for i in range(features.get_length()):
    if features.get(i).get_identifier() == 'AllowWebGLInWorkers':
        view.get_settings().set_feature_enabled(features.get(i), True)
window = Gtk.Window()
window.set_default_size(800, 600)
window.add(view)
window.show_all()


def finished(v, result):
    try:
        print(v.call_async_javascript_function_finish(result).to_string())
    except GLib.Error as e:
        print('ERROR ' + e.message)
    Gtk.main_quit()


started = []


def changed(v, event):
    # The body runs once, on the first finished load: a later load event must not run it again
    # over the first run's page.
    if event == WebKit2.LoadEvent.FINISHED and not started:
        started.append(True)
        v.call_async_javascript_function(body, -1, None, None, None, None, finished)


view.connect('load-changed', changed)
view.load_uri('ulma://localhost/test/pages/foundation.html')
GLib.timeout_add_seconds(150, Gtk.main_quit)
Gtk.main()
