// The workshop in headless Chromium, used with the keyboard as a teacher uses it: a game
// written with a mistake, the mistake reported at its line and mended, the game put on the
// data disk and REMEMBERed; then shared, and its link opened in a fresh profile, where the
// game plays; and links that hold no game refused with the data disk unchanged.
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import test from 'node:test';

import { LIGHT_PANELS, Player, differences, nativeFrame, openBrowser, serve,
         shownFrame } from './harness.mjs';

const env = process.env;
const work = env.QZ_WORK;

// Three things whose first question is the same, so that the robot's first question does not
// depend on its random choice; line 3 lacks its question mark.
const WITH_A_MISTAKE = 'BALL\n    IS IT A TOY?\n    IS IT ROUND\n\nKITE\n    IS IT A TOY?\n' +
                       '    DOES IT FLY?\n\nDRUM\n    IS IT A TOY?\n    DOES IT HAVE A SKIN?\n';

const statusText = (page) => page.$eval('#status', (line) => line.textContent);
const savesListed = (page) => page.$$eval('#saves option', (options) =>
  options.map((o) => o.value).filter(Boolean));

async function waitForText(page, selector, pattern) {
  await page.waitForFunction((selector, source) =>
    new RegExp(source).test(document.querySelector(selector).textContent),
  { timeout: 20000 }, selector, pattern.source);
  return page.$eval(selector, (element) => element.textContent);
}

// The file as the page stored it in the browser's storage.
async function storedFile(page, name) {
  await page.waitForFunction(() => window.quizzatronPage.dataDisk === 'saved');
  return Buffer.from(await page.evaluate((name) => new Promise((resolve) => {
    const open = indexedDB.open('/disks/data');
    open.onsuccess = () => {
      const get = open.result.transaction('FILE_DATA').objectStore('FILE_DATA')
        .get(`/disks/data/${name}`);
      get.onsuccess = () => resolve([...get.result.contents]);
    };
  }), name));
}

// REMEMBER the game by its password, with the data disk put in when the game asks for it;
// the screen must be the native game's after the same keys, with the game's file on its
// data disk: the robot's first question.
async function rememberAndCompare(page, password, file) {
  const player = new Player(page);
  await player.settled();
  await page.click('#screen');
  const keys = `\nREMEMBER\n${password}\n`;
  await player.type(keys);
  await page.click('[data-disk="1"]');
  await page.waitForFunction(() => window.quizzatronPage.drive === 1);
  await player.type('\n\n');
  const data = join(work, 'workshop', 'native-data');
  rmSync(data, { recursive: true, force: true });
  mkdirSync(data, { recursive: true });
  writeFileSync(join(data, password), file);
  const expected = nativeFrame({ native: env.QZ_NATIVE, disks: [`${env.QZ_DISK},ro`, data],
                                 keys: `${keys}<DISK:2>\n\n`, work: join(work, 'workshop') });
  const found = differences((await shownFrame(page)).frame, expected, LIGHT_PANELS);
  if (found.length) await page.screenshot({ path: join(work, 'workshop', 'differs.png') });
  assert.equal(found.length, 0, `the first question: ${found.length} pixels differ`);
}

test('a game written in the workshop, put on the data disk and handed out as a link',
     { timeout: 300000 }, async (t) => {
  const { server, url } = await serve(env.QZ_WEB);
  const teacher = await openBrowser({ work, executablePath: env.QZ_BROWSER });
  let pupil = null;
  t.after(async () => {
    await teacher.close();
    if (pupil) await pupil.close();
    server.close();
  });
  const problems = [];
  const page = await teacher.browser.newPage();
  await page.setViewport({ width: 1400, height: 1000 });
  page.on('pageerror', (error) => problems.push(error.message));
  let answer = true;  // to the page's questions (replace a game?)
  const asked = [];
  page.on('dialog', (dialog) => {
    asked.push(dialog.message());
    return answer ? dialog.accept() : dialog.dismiss();
  });
  await page.goto(url);
  await new Player(page).settled();
  let file = null;

  await t.test('a mistake is reported at its line, and mended', async () => {
    await page.focus('#make-game');
    await page.keyboard.press('Enter');
    // The workshop's module is loaded at this first click: the panel opens when it is in.
    await page.waitForSelector('#workshop:not([hidden])');
    await page.focus('#ws-text');
    await page.keyboard.type(WITH_A_MISTAKE);
    const said = await waitForText(page, '#ws-messages', /Line 3/);
    assert.match(said, /Line 3 a feature is "IS IT \.\.\.\?"/);
    assert.equal(await page.$eval('#ws-text', (text) => text.getAttribute('aria-invalid')), 'true');
    // The message's button takes the editor to the line, which the teacher types over.
    await page.focus('#ws-messages button');
    await page.keyboard.press('Enter');
    await page.keyboard.type('    IS IT ROUND?');
    assert.match(await waitForText(page, '#ws-messages', /builds/),
                 /The game builds: 3 things, 4 features/);
    const texts = await page.$$eval('#ws-picture svg text', (all) => all.map((t) => t.textContent));
    for (const shown of ['BALL', 'KITE', 'DRUM', 'IS IT A TOY?', 'IS IT ROUND?', 'DOES IT FLY?',
                         'DOES IT HAVE A SKIN?']) {
      assert.ok(texts.includes(shown), `${shown} in the picture`);
    }
  });

  await t.test('put on the data disk under a password, asking before it replaces', async () => {
    await page.focus('#ws-password');
    await page.keyboard.type('toys');
    await page.focus('#ws-put');
    await page.keyboard.press('Enter');
    assert.match(await waitForText(page, '#status', /TOYS/), /TOYS is on the data disk/);
    assert.deepEqual(await savesListed(page), ['TOYS']);
    assert.deepEqual(asked, []);
    answer = false;
    await page.keyboard.press('Enter');
    await waitForText(page, '#ws-messages', /as it was/);
    assert.match(asked.pop(), /A game TOYS is on the data disk already/);
    await page.waitForFunction(() => window.quizzatronPage.dataDisk === 'saved');
    file = await storedFile(page, 'TOYS');
    assert.equal(file[0], 3);  // three things
    await page.keyboard.press('Escape');
    assert.equal(await page.$eval('#workshop', (panel) => panel.hidden), true);
  });

  await t.test('REMEMBER opens it and the robot asks its questions', async () => {
    await rememberAndCompare(page, 'TOYS', file);
  });

  let link = null;
  await t.test('Share gives the link that carries it', async () => {
    await page.select('#saves', 'TOYS');
    await page.click('#share');
    await page.waitForSelector('#share-panel:not([hidden])');  // the link is made, then shown
    link = await page.$eval('#share-link', (input) => input.value);
    assert.equal(link, `${url}#game=TOYS.${file.toString('base64url')}`);
  });

  await t.test('the link opened in a fresh profile shows the game and plays it', async () => {
    pupil = await openBrowser({ work, executablePath: env.QZ_BROWSER });
    const other = await pupil.browser.newPage();
    await other.setViewport({ width: 1400, height: 1000 });
    other.on('pageerror', (error) => problems.push(error.message));
    await other.goto(link);
    await waitForText(other, '#offer-heading', /TOYS/);
    const texts = await other.$$eval('#offer-picture svg text', (all) =>
      all.map((t) => t.textContent));
    for (const name of ['BALL', 'KITE', 'DRUM']) assert.ok(texts.includes(name));
    assert.deepEqual(await savesListed(other), []);  // nothing stored before the pupil says so
    await other.focus('#offer-put');
    await other.keyboard.press('Enter');
    assert.match(await waitForText(other, '#status', /TOYS/), /TOYS is on the data disk/);
    assert.equal(await other.evaluate(() => location.hash), '');
    assert.deepEqual(await savesListed(other), ['TOYS']);
    await rememberAndCompare(other, 'TOYS', file);

    // Links that hold no game the program can play: a message, and the disk as it was.
    const data = link.slice(link.indexOf('.', link.indexOf('#')) + 1);
    for (const [fragment, says] of [
      [`#game=TOYS.${data.slice(0, -5)}`, /cut short/],
      [`#game=GAMES.${data}`, /built-in game's name/],
      [`#game=TOO%20LONG9.${data}`, /no password/],
      ['#game=JUNK.SGVsbG8gd29ybGQ', /cannot read/],
    ]) {
      await other.goto(url + fragment);
      assert.match(await waitForText(other, '#status', /holds no game/),
                   new RegExp(`${says.source}.*The data disk is as it was`));
      assert.equal(await other.$eval('#offer', (panel) => panel.hidden), true);
      assert.deepEqual(await savesListed(other), ['TOYS']);
    }
    assert.deepEqual(await storedFile(other, 'TOYS'), file);

    // Another game of that password replaces the one there only when the pupil says so.
    const another = Buffer.from('\x01\x01BALL\n\x02RED\n\x01\x00', 'latin1');
    let replace = false;
    const asked = [];
    other.on('dialog', (dialog) => {
      asked.push(dialog.message());
      return replace ? dialog.accept() : dialog.dismiss();
    });
    for (replace of [false, true]) {
      await other.goto(`${url}#game=TOYS.${another.toString('base64url')}`);
      await waitForText(other, '#offer-heading', /TOYS/);
      await other.click('#offer-put');
      await waitForText(other, '#status', replace ? /is on the data disk/ : /as it was/);
      assert.match(asked.pop(), /A game TOYS is on the data disk already/);
      assert.deepEqual(await storedFile(other, 'TOYS'), replace ? another : file);
    }
  });

  assert.deepEqual(problems, [], 'no script errors on the page');
});
