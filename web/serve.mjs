// A static server for the browser edition's folder, on the loopback address only, gzipping
// what it sends. `node serve.mjs FOLDER [PORT]` prints the address; 0 takes a free port.
// Tests and benchmarks import `serve` and close the server when they are done.
import { createServer } from 'node:http';
import { readFile, realpath } from 'node:fs/promises';
import { realpathSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { gzipSync } from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.webmanifest': 'application/manifest+json',
};

export function serve(folder, port = 0) {
  const root = realpathSync(resolve(folder));
  const zipped = new Map();
  const server = createServer(async (request, response) => {
    try {
      const url = new URL(request.url, 'http://localhost');
      let path = decodeURIComponent(url.pathname);
      if (path.endsWith('/')) path += 'index.html';
      const file = normalize(join(root, path));
      if (file !== root && !file.startsWith(root + sep)) throw new Error('outside the folder');
      // A link planted in the folder is followed only as far as the folder goes.
      const real = await realpath(file);
      if (real !== root && !real.startsWith(root + sep)) throw new Error('outside the folder');
      const body = await readFile(real);
      // A file rebuilt meanwhile is zipped again, even at its old length.
      if (!zipped.has(file) || !zipped.get(file).from.equals(body)) {
        const tag = `"${createHash('sha256').update(body).digest('hex').slice(0, 32)}"`;
        zipped.set(file, { from: body, bytes: gzipSync(body, { level: 9 }), tag });
      }
      const known = zipped.get(file);
      // The browser asks again each time (no-cache) and a file it has is not sent again: the
      // service worker's check of a build costs a request a file.
      const headers = {
        'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
        ETag: known.tag,
      };
      if (request.headers['if-none-match'] === known.tag) {
        response.writeHead(304, headers);
        response.end();
        return;
      }
      let sent = body;
      if (/\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
        sent = known.bytes;
        headers['Content-Encoding'] = 'gzip';
      }
      headers['Content-Length'] = sent.length;
      response.writeHead(200, headers);
      response.end(request.method === 'HEAD' ? undefined : sent);
    } catch (error) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found\n');
    }
  });
  return new Promise((done, failed) => {
    server.once('error', failed);
    server.listen(port, '127.0.0.1', () => {
      done({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const folder = process.argv[2] || '.';
  const { url } = await serve(folder, Number(process.argv[3] ?? 8080));
  console.log(`THE QUIZZATRON is served at ${url} (Ctrl+C stops the server)`);
}
