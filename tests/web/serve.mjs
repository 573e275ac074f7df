// A static server for the tests on a free port of 127.0.0.1: `root` (the
// page) at /, and each folder of `mounts` ({ name: folder }) at /name/.
// `faults` ({ '/path': 'cut' | 'stall' }) makes a path fail: its connection
// cut at once, or its first kilobyte sent and then nothing.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.input': 'text/plain',
  '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml',
};

export async function serve(root, mounts = {}, faults = {}) {
  const server = createServer(async (request, response) => {
    let path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const fault = faults[path];
    let base = root;
    for (const [name, folder] of Object.entries(mounts)) {
      if (path.startsWith(`/${name}/`)) {
        base = folder;
        path = path.slice(name.length + 1);
      }
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(base, path));
    if (!file.startsWith(normalize(base) + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      if (fault === 'cut') {
        request.socket.destroy();
        return;
      }
      if (fault === 'stall') {
        response.writeHead(200, { 'Content-Length': body.length, 'Cache-Control': 'no-store' });
        response.write(body.subarray(0, 1024));
        return;
      }
      response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream',
                                'Cache-Control': 'no-store' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  // Closing also ends the browser's kept-alive connections: the network is gone.
  return { url: `http://127.0.0.1:${port}/`, port,
           close: () => new Promise((r) => { server.close(r); server.closeAllConnections(); }) };
}
