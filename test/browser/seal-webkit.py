# Runs one script body in WebKitGTK (the desktop's web view) on a page served under a
# secure custom scheme from the repository, with a persistent website data folder, and
# prints what the body returns. Usage: seal-webkit.py DATA_DIR REPO_ROOT < body.js
import sys
import gi
gi.require_version('Gtk', '3.0')
gi.require_version('WebKit2', '4.1')
from gi.repository import Gio, GLib, Gtk, WebKit2  # noqa: E402

data_dir, root = sys.argv[1], sys.argv[2]
body = sys.stdin.read()
TYPES = {'.js': 'text/javascript', '.html': 'text/html', '.json': 'application/json', '.mp3': 'audio/mpeg'}

manager = WebKit2.WebsiteDataManager(base_data_directory=data_dir, base_cache_directory=data_dir + '/cache')
context = WebKit2.WebContext.new_with_website_data_manager(manager)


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


context.register_uri_scheme('ulma', serve)
security = context.get_security_manager()
security.register_uri_scheme_as_secure('ulma')
security.register_uri_scheme_as_cors_enabled('ulma')
view = WebKit2.WebView.new_with_context(context)
window = Gtk.Window()
window.add(view)
window.show_all()
status = {'code': 1}


def finished(v, result):
    try:
        print(v.call_async_javascript_function_finish(result).to_string())
        status['code'] = 0
    except GLib.Error as e:
        print('ERROR ' + e.message)
    Gtk.main_quit()


def changed(v, event):
    if event == WebKit2.LoadEvent.FINISHED:
        v.call_async_javascript_function(body, -1, None, None, None, None, finished)


view.connect('load-changed', changed)
view.load_uri('ulma://localhost/test/browser/seal-page.html')
GLib.timeout_add_seconds(120, Gtk.main_quit)
Gtk.main()
sys.exit(status['code'])
