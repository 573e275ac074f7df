#!/usr/bin/env python3
"""Serves the web page's folder (build-web/site/) on 127.0.0.1 until Ctrl-C.

Only that folder: no listings; a file with a gzip copy beside it (NAME.gz)
is sent compressed to a browser that accepts it. A busy port is said in one
line, naming the variable that picks another.

    scripts/serve-web.py FOLDER PORT
"""
import http.server
import os
import sys


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        '.wasm': 'application/wasm',
        '.js': 'text/javascript',
        '.webmanifest': 'application/manifest+json',
        '.svg': 'image/svg+xml',
        '.data': 'application/octet-stream',
    }

    def list_directory(self, path):
        self.send_error(404, 'No listing here')
        return None

    def send_head(self):
        path = self.translate_path(self.path)
        packed = path + '.gz'
        accepts = 'gzip' in self.headers.get('Accept-Encoding', '')
        if accepts and os.path.isfile(path) and os.path.isfile(packed):
            with open(packed, 'rb') as f:
                body = f.read()
            self.send_response(200)
            self.send_header('Content-Type', self.guess_type(path))
            self.send_header('Content-Encoding', 'gzip')
            self.send_header('Content-Length', str(len(body)))
            self.send_header('Vary', 'Accept-Encoding')
            self.end_headers()
            self.packed_body = body
            return None
        return super().send_head()

    def do_GET(self):
        self.packed_body = None
        f = self.send_head()
        if self.packed_body is not None:
            self.wfile.write(self.packed_body)
        elif f:
            try:
                self.copyfile(f, self.wfile)
            finally:
                f.close()

    def end_headers(self):
        # The service worker keeps the site for offline visits; the server
        # always answers with the current files.
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: serve-web.py FOLDER PORT')
    folder, port = sys.argv[1], sys.argv[2]
    if not port.isdigit() or not 0 < int(port) < 65536:
        sys.exit(f'PORT={port} is not a port number (1 to 65535)')
    if not os.path.isfile(os.path.join(folder, 'index.html')):
        sys.exit(f'{folder} has no index.html: build the page first (scripts/build-web.sh)')

    def handler(*args, **kwargs):
        return SiteHandler(*args, directory=folder, **kwargs)

    try:
        server = http.server.ThreadingHTTPServer(('127.0.0.1', int(port)), handler)
    except OSError as e:
        sys.exit(f'Port {port} cannot be used ({e.strerror}): '
                 f'set PORT to another, e.g. PORT={int(port) + 1} ./run.sh --web')
    print(f'Tessalo in a web page: http://127.0.0.1:{port}/ (Ctrl-C stops the server)', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == '__main__':
    main()
