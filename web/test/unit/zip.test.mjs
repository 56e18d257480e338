// The page's zip writer, read back by unzip and by hand: the data disk's download.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test from 'node:test';

import { crc32, zipFiles } from '../../page/zip.js';

const hasUnzip = (() => {
  try {
    execFileSync('unzip', ['-v'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
})();

// Every byte value, a file of none, and one past 64 KB.
const FILES = [
  { name: 'PETS', bytes: Uint8Array.from({ length: 256 }, (_, i) => i),
    time: new Date(2024, 5, 30, 23, 59, 58).getTime() },
  { name: 'EMPTY', bytes: new Uint8Array(0), time: new Date(1999, 0, 1, 0, 0, 0).getTime() },
  { name: 'MY GAME', bytes: new Uint8Array(70000).fill(0x5A),
    time: new Date(1970, 0, 1).getTime() },  // before 1980: the zip's first year
];

test('crc32 of known texts', () => {
  assert.equal(crc32(new TextEncoder().encode('123456789')), 0xCBF43926);
  assert.equal(crc32(new Uint8Array(0)), 0);
});

test('unzip takes the archive and gives back every file, byte for byte', { skip: !hasUnzip &&
     'no unzip' }, () => {
  const folder = mkdtempSync(join(tmpdir(), 'quizzatron-zip-'));
  try {
    const archive = join(folder, 'disk.zip');
    writeFileSync(archive, zipFiles(FILES));
    const tested = execFileSync('unzip', ['-t', archive], { encoding: 'utf8' });
    assert.match(tested, /No errors detected/);
    execFileSync('unzip', ['-q', archive, '-d', join(folder, 'out')]);
    for (const file of FILES) {
      assert.deepEqual(new Uint8Array(readFileSync(join(folder, 'out', file.name))), file.bytes,
                       file.name);
    }
    const listed = execFileSync('unzip', ['-Z', '-T', archive], { encoding: 'utf8' });
    assert.match(listed, /20240630\.235958 PETS/);
    assert.match(listed, /19990101\.000000 EMPTY/);
    assert.match(listed, /19800101\.000000 MY GAME/);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('the archive of no files is an empty zip', () => {
  const bytes = zipFiles([]);
  assert.equal(bytes.length, 22);
  assert.equal(new DataView(bytes.buffer).getUint32(0, true), 0x06054b50);
});

test('the directory points at each entry and the end at the directory', () => {
  const bytes = zipFiles(FILES);
  const view = new DataView(bytes.buffer);
  const end = bytes.length - 22;
  assert.equal(view.getUint32(end, true), 0x06054b50);
  assert.equal(view.getUint16(end + 10, true), FILES.length);
  let entry = view.getUint32(end + 16, true);
  assert.equal(entry + view.getUint32(end + 12, true), end);
  for (const file of FILES) {
    assert.equal(view.getUint32(entry, true), 0x02014b50);
    const local = view.getUint32(entry + 42, true);
    assert.equal(view.getUint32(local, true), 0x04034b50);
    assert.equal(view.getUint32(local + 14, true), crc32(file.bytes));
    assert.equal(view.getUint32(local + 22, true), file.bytes.length);
    entry += 46 + view.getUint16(entry + 28, true);
  }
});
