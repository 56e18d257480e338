// The page's list of modules to fetch at once is the modules page/main.js imports.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import test from 'node:test';
import { fileURLToPath } from 'node:url';

const web = fileURLToPath(new URL('../..', import.meta.url));

// The static imports of a module, and theirs: what the browser fetches before main.js runs.
function imported(name, found = new Set()) {
  const source = readFileSync(join(web, 'page', name), 'utf8');
  for (const [, each] of source.matchAll(/^(?:import|export)\b[^;]*?from '\.\/([\w-]+\.js)';/gms)) {
    if (!found.has(each)) {
      found.add(each);
      imported(each, found);
    }
  }
  return found;
}

test('index.html preloads every module main.js imports, and no other', () => {
  const html = readFileSync(join(web, 'index.html'), 'utf8');
  const preloaded = [...html.matchAll(/<link rel="modulepreload" href="page\/([\w-]+\.js)">/g)]
    .map(([, name]) => name);
  assert.deepEqual(preloaded.sort(), [...imported('main.js')].sort());
  assert.ok(!preloaded.includes('workshop.js'), 'the workshop stays until it is asked for');
});
