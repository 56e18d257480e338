// Which names the page puts a file onto the data disk as: a password, as the game types it.
import assert from 'node:assert/strict';
import test from 'node:test';

import { passwordName } from '../../page/names.js';

test('a file goes onto the data disk under its password, or not at all', () => {
  for (const [file, name] of [
    ['PETS', 'PETS'], ['cats', 'CATS'], ['My Game', 'MY GAME'], ['ZOO  ', 'ZOO'],
    ['12345678', '12345678'], ['A', 'A'], [' LEAD', ' LEAD'],
    ['123456789', null], ['MY.GAME', null], ['', null], ['   ', null], ['ÉTÉ', null],
    ['A/B', null], ['TAB\tX', null], ['LONGNAME  ', 'LONGNAME'],
  ]) {
    assert.equal(passwordName(file), name, JSON.stringify(file));
  }
});
