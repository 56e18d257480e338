// The page's server answers with the folder's files only: no path and no link planted in the
// folder leads out of it. `node serve.test.mjs` exits 0 when it holds.
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serve } from '../serve.mjs';

const base = mkdtempSync(join(tmpdir(), 'qz-serve-'));
const folder = join(base, 'web');
mkdirSync(join(folder, 'sub'), { recursive: true });
writeFileSync(join(folder, 'index.html'), 'page');
writeFileSync(join(base, 'secret'), 'outside');
symlinkSync(join(base, 'secret'), join(folder, 'planted'));
symlinkSync(base, join(folder, 'sub', 'up'));
symlinkSync(join(folder, 'index.html'), join(folder, 'alias.html'));
const { server, url } = await serve(folder);
try {
  const get = async (path) => {
    const response = await fetch(url + path);
    return [response.status, await response.text()];
  };
  assert.deepEqual(await get(''), [200, 'page']);
  assert.deepEqual(await get('alias.html'), [200, 'page']); // a link within the folder
  assert.deepEqual(await get('planted'), [404, 'not found\n']);
  assert.deepEqual(await get('sub/up/secret'), [404, 'not found\n']);
  assert.deepEqual(await get('..%2Fsecret'), [404, 'not found\n']);
} finally {
  server.close();
  rmSync(base, { recursive: true, force: true });
}
