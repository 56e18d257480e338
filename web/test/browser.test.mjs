// The browser edition in headless Chromium, played as a person plays it: the welcome, the
// title picture, a new game, a taught thing, a right guess, a save onto the data disk, the
// saved game exported and imported, a reload and a restart of the browser, REMEMBER, and
// QUIT. Each screen is compared, pixel for pixel, with the native game's screen after the
// same keys; only the light panels differ, as their colours come from the real clock.
import assert from 'node:assert/strict';
import { cpSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync,
         writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import test from 'node:test';

import { LIGHT_PANELS, Player, accessibilityViolations, differences, nativeFrame, nativeSpeech,
         openBrowser, serve, shownFrame, spokenLines } from './harness.mjs';

const env = process.env;
const work = env.QZ_WORK;

// Text pasted onto the picture, typed by the next waits.
async function paste(page, player, text) {
  const before = await player.waits();
  await page.evaluate((text) => {
    const data = new DataTransfer();
    data.setData('text/plain', text);
    document.getElementById('screen')
      .dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
  }, text);
  await player.settled(before);
}

// The same keys for both: a script for the native game, key presses and clicks in the page.
// `disk N` is a click on the page's drive buttons and <DISK:N> in the script.
class Session {
  constructor(page, nativeDisks) {
    this.player = new Player(page);
    this.page = page;
    this.script = '';
    this.nativeDisks = nativeDisks;
  }

  async type(text) {
    await this.player.type(text);
    this.script += text;
  }

  // `typedAs`: the keys the paste types, which the native game is given.
  async paste(text, typedAs = text) {
    await paste(this.page, this.player, text);
    this.script += typedAs;
  }

  async disk(index) {
    await this.page.click(`[data-disk="${index}"]`);
    await this.page.waitForFunction((index) => window.quizzatronPage.drive === index, {}, index);
    this.script += index < 0 ? '<EJECT>' : `<DISK:${index + 1}>`;
  }

  async sameAsNative(name, except = LIGHT_PANELS) {
    const shown = await shownFrame(this.page);
    const expected = nativeFrame({ native: env.QZ_NATIVE, disks: this.nativeDisks(),
                                   keys: this.script, work: join(work, 'native') });
    const found = differences(shown.frame, expected, except);
    assert.equal(found.length, 0, `${name}: ${found.length} pixels differ, first ` +
                                  JSON.stringify(found.slice(0, 3)));
  }
}

// The page lays itself out again in the frames after a resize.
async function resized(page, viewport) {
  await page.setViewport(viewport);
  await page.evaluate(() => new Promise((resolve) =>
    requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

// A viewport whose stage holds the picture at exactly 1600 x 1200, 5 x 6 pixels a frame pixel.
async function showAtWholeBlocks(page) {
  await resized(page, { width: 1600, height: 1400 });
  const around = await page.evaluate(() =>
    document.getElementById('app').getBoundingClientRect().height -
    document.getElementById('stage').getBoundingClientRect().height);
  await resized(page, { width: 1600, height: Math.ceil(1200 + around) });
  const size = await page.evaluate(() => [document.getElementById('screen').width,
                                          document.getElementById('screen').height]);
  assert.deepEqual(size, [1600, 1200]);
}

async function downloads(page, folder) {
  mkdirSync(folder, { recursive: true });
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
}

// The browser may show the file under its name before its bytes are in it: a download here
// is never empty.
async function downloaded(folder, name) {
  const path = join(folder, name);
  for (let tries = 0; tries < 200 && !(existsSync(path) && statSync(path).size > 0); ++tries) {
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
  return readFileSync(path);
}

// The stored entries of a zip archive by name (what the page writes: stored, no compression).
function unzip(bytes) {
  const files = {};
  for (let at = 0; bytes.readUInt32LE(at) === 0x04034b50;) {
    const size = bytes.readUInt32LE(at + 18);
    const nameLength = bytes.readUInt16LE(at + 26);
    const extra = bytes.readUInt16LE(at + 28);
    const name = bytes.toString('latin1', at + 30, at + 30 + nameLength);
    const start = at + 30 + nameLength + extra;
    files[name] = bytes.subarray(start, start + size);
    at = start + size;
  }
  return files;
}

test('the browser edition plays as the native game does', { timeout: 540000 }, async (t) => {
  rmSync(join(work, 'run'), { recursive: true, force: true });
  const run = join(work, 'run');
  const nativeData = join(run, 'native-data');
  const saved = join(run, 'downloads');
  const profile = join(run, 'profile');
  mkdirSync(profile, { recursive: true });
  const freshNativeDisk = () => {
    rmSync(nativeData, { recursive: true, force: true });
    mkdirSync(nativeData, { recursive: true });
    return [`${env.QZ_DISK},ro`, nativeData];  // as the page has them
  };
  const { server, url } = await serve(env.QZ_WEB);
  let chromium = await openBrowser({ work, executablePath: env.QZ_BROWSER, profile });
  t.after(async () => {
    await chromium.close();
    server.close();
  });

  let page = await chromium.browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(url);
  await showAtWholeBlocks(page);
  await downloads(page, saved);
  let s = new Session(page, freshNativeDisk);
  await s.player.settled();

  await t.test('the welcome and the title picture', async () => {
    await s.sameAsNative('welcome', []);
    await s.type('\n');
    await s.sameAsNative('title');
  });

  await t.test('a new game learns a thing and guesses it', async () => {
    await s.type('NEW\nCAT\nIT HAS FUR\n');
    await s.sameAsNative('taught');
    await s.type('YES\n\nYES\nYES\n');
    await s.sameAsNative('right guess');
    const state = await s.player.state();
    assert.ok(state.tones > 0, 'the thinking played tones');
  });

  await t.test('the system keyboard types into the game', async () => {
    await page.click('#keyboard');
    const cdp = await page.createCDPSession();
    for (const character of 'IT IS SOFT') {
      const before = await s.player.waits();
      await cdp.send('Input.insertText', { text: character });
      await s.player.settled(before);
    }
    s.script += 'IT IS SOFT';
    await s.type('\n');
    await s.sameAsNative('taught with the system keyboard');
    await page.focus('#screen');
  });

  let savedGame;
  await t.test('SAVE writes the game onto the data disk, typed by a paste', async () => {
    await s.type('SAVE\nYES\n');
    await s.paste('P\u00C9TS\n', 'PETS\n');  // an accented letter is typed as the letter
    await s.sameAsNative('asks for the data disk');
    await s.disk(1);
    await s.type('\n');
    await s.sameAsNative('saved');
    await page.waitForFunction(() => window.quizzatronPage.dataDisk === 'saved');
    savedGame = readFileSync(join(nativeData, 'PETS'));
  });

  await t.test('export: one saved game and the whole data disk', async () => {
    await page.select('#saves', 'PETS');
    await page.click('#export-one');
    assert.deepEqual(await downloaded(saved, 'PETS'), savedGame);
    await page.click('#export-all');
    const disk = unzip(await downloaded(saved, 'quizzatron-data-disk.zip'));
    assert.deepEqual(Object.keys(disk), ['PETS']);
    assert.deepEqual(disk.PETS, savedGame);
  });

  await t.test('import: knowledge files onto the data disk, others refused', async () => {
    const uploads = join(run, 'uploads');
    mkdirSync(uploads, { recursive: true });
    const put = async (name, bytes) => {
      writeFileSync(join(uploads, name), bytes);
      const input = await page.$('#import');
      await input.uploadFile(join(uploads, name));
      await page.waitForFunction((name) => document.getElementById('status').textContent
        .toUpperCase().includes(name.toUpperCase()), {}, name);
      return page.evaluate(() => document.getElementById('status').textContent);
    };
    assert.match(await put('cats', savedGame), /CATS is on the data disk/);
    assert.match(await put('MY.GAME', savedGame), /MY\.GAME is not put on the data disk.*password/);
    assert.match(await put('JUNK', 'HELLO\n'), /JUNK is not put on the data disk: it is not a game/);
    const listed = await page.$$eval('#saves option', (options) => options.map((o) => o.value));
    assert.deepEqual(listed, ['CATS', 'PETS']);
    await page.waitForFunction(() => window.quizzatronPage.dataDisk === 'saved');
  });

  await t.test('after a reload, REMEMBER plays the imported game', async () => {
    await page.reload();
    s = new Session(page, () => {
      const disk = freshNativeDisk();
      writeFileSync(join(nativeData, 'PETS'), savedGame);
      writeFileSync(join(nativeData, 'CATS'), savedGame);
      return disk;
    });
    await s.player.settled();
    await s.type('\nREMEMBER\nCATS\n');
    await s.disk(1);
    await s.type('\n\n');
    await s.sameAsNative('remembered');
  });

  await t.test('QUIT ends the program and the page offers to start again', async () => {
    await s.type('QUIT\nY\nN\nQUIT\n');
    await s.sameAsNative('asks for the program disk');
    await s.disk(0);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.quizzatronPage.ended === 0);
    assert.equal(await page.$eval('#ended', (panel) => panel.hidden), false);
    await page.click('#restart');
    await s.player.settled();
    s.script = '';
    await s.sameAsNative('welcome again', []);
  });

  await t.test('the data disk is there after the browser restarts', async () => {
    await chromium.close();
    chromium = await openBrowser({ work, executablePath: env.QZ_BROWSER, profile });
    page = await chromium.browser.newPage();
    page.on('pageerror', (error) => problems.push(error.message));
    await page.goto(url);
    await page.waitForFunction(() => window.quizzatronPage.dataDisk === 'saved');
    const listed = await page.$$eval('#saves option', (options) => options.map((o) => o.value));
    assert.deepEqual(listed, ['CATS', 'PETS']);
  });

  assert.deepEqual(problems, [], 'no script errors on the page');
});

test('the picture is 4:3 at any size, and whole blocks where they fit', async (t) => {
  const { page } = await freshPage(t);
  for (const [width, height, scale] of [[1280, 960, 1], [1024, 768, 1], [1920, 1080, 1],
                                        [500, 420, 1], [800, 700, 2]]) {
    await resized(page, { width, height, deviceScaleFactor: scale });
    const shown = await page.evaluate(() => {
      const stage = document.getElementById('stage').getBoundingClientRect();
      const canvas = document.getElementById('screen');
      return { width: canvas.width, height: canvas.height,
               room: [Math.floor(stage.width * devicePixelRatio),
                      Math.floor(stage.height * devicePixelRatio)] };
    });
    const at = `${width} x ${height} at ${scale}x: ${JSON.stringify(shown)}`;
    assert.ok(Math.abs(shown.width * 3 - shown.height * 4) <= 4, `${at}: 4:3 within a pixel`);
    assert.ok(shown.width === shown.room[0] || Math.abs(shown.height - shown.room[1]) <= 1,
              `${at}: the picture fills the stage's width or height`);
  }
});

test('saved games that earlier editions stored in the browser are on the data disk',
     async (t) => {
  const { server, url } = await serve(env.QZ_WEB);
  const profile = join(work, 'run', 'earlier-profile');
  rmSync(profile, { recursive: true, force: true });
  mkdirSync(profile, { recursive: true });
  const chromium = await openBrowser({ work, executablePath: env.QZ_BROWSER, profile });
  t.after(async () => {
    await chromium.close();
    server.close();
  });
  const page = await chromium.browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.quizzatronPage.dataDisk === 'saved');
  const game = readFileSync(join(env.QZ_DISK, 'GAMES'));
  // Their layout: the folder's own record beside one record a file, keyed by its path.
  await page.evaluate((bytes) => new Promise((resolve, reject) => {
    const request = indexedDB.open('/disks/data', 21);
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const transaction = request.result.transaction(['FILE_DATA'], 'readwrite');
      const store = transaction.objectStore('FILE_DATA');
      const when = new Date(2020, 0, 2);
      store.put({ timestamp: when, mode: 0o40777 }, '/disks/data');
      store.put({ timestamp: when, mode: 0o100666, contents: new Uint8Array(bytes) },
                '/disks/data/ZOO');
      transaction.oncomplete = () => resolve();
      transaction.onerror = () => reject(transaction.error);
    };
  }), [...game]);
  await page.reload();
  await page.waitForFunction(() => window.quizzatronPage.dataDisk === 'saved');
  const listed = await page.$$eval('#saves option', (options) => options.map((o) => o.value));
  assert.deepEqual(listed, ['ZOO']);
  const saved = join(work, 'run', 'earlier-downloads');
  rmSync(saved, { recursive: true, force: true });
  await downloads(page, saved);
  await page.click('#export-all');
  assert.deepEqual(unzip(await downloaded(saved, 'quizzatron-data-disk.zip')).ZOO, game);
});

// The text host's whole game, a key script: in the page the same keys, and clicks on the
// disks' buttons for its drive actions.
const TEXT_GAME = fileURLToPath(new URL('../../tests/pc/hosts/text/fixtures/text_game.keys',
                                        import.meta.url));
const KEY_NAMES = { ESC: 'Escape', LEFT: 'ArrowLeft', ENTER: 'Enter' };
const HINT = /^\((press the .* button|type \/disk .*), then ENTER\)$/;

// A fresh page of its own browser, settled at the welcome.
async function freshPage(t, viewport = { width: 1280, height: 800 }) {
  const { server, url } = await serve(env.QZ_WEB);
  const chromium = await openBrowser({ work, executablePath: env.QZ_BROWSER });
  t.after(async () => {
    await chromium.close();
    server.close();
  });
  const page = await chromium.browser.newPage();
  await page.setViewport(viewport);
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(url);
  const player = new Player(page);
  await player.settled();
  return { page, player, problems };
}

// The steps of a key script: a key (as puppeteer names it, '\t' for TAB) or a drive action.
function scriptSteps(script) {
  const steps = [];
  const text = script.replace(/^(<#[^>]*>)+\n/gm, '').replace(/<#[^>]*>/g, '');
  for (const [, name, number, character] of text.matchAll(/<([A-Z]+)(?::(\d+))?>|([^])/g)) {
    if (name === 'DISK') steps.push({ disk: Number(number) - 1 });
    else if (name === 'EJECT') steps.push({ disk: -1 });
    else if (name) steps.push({ key: name === 'TAB' ? '\t' : KEY_NAMES[name] });
    else steps.push({ key: character === '\n' ? 'Enter' : character });
  }
  return steps;
}

async function playStep(page, player, step, last) {
  if ('disk' in step) {
    await page.click(`[data-disk="${step.disk}"]`);
    await page.waitForFunction((disk) => window.quizzatronPage.drive === disk, {}, step.disk);
  } else if (last) {
    await page.keyboard.press(step.key);  // it ends the game: no wait follows
  } else if (step.key === '\t') {
    await paste(page, player, '\t');  // Tab is the browser's: the game's TAB comes pasted
  } else {
    await player.press(step.key);
  }
}

test('a screen reader hears in the live region what the text host says', { timeout: 300000 },
     async (t) => {
  const { page, player, problems } = await freshPage(t);
  const nativeData = join(work, 'run', 'spoken-data');
  rmSync(nativeData, { recursive: true, force: true });
  mkdirSync(nativeData, { recursive: true });
  // The text host's lines as the page says them: the drive is the page's live label. Where
  // a disk is put in is the player's: the script puts it in before the program asks.
  const expected = nativeSpeech({
    native: env.QZ_NATIVE, keys: TEXT_GAME,
    disks: [`${env.QZ_DISK},ro,name=Zorvane disk`, `${nativeData},name=data disk`],
  }).split('\n').slice(0, -1).filter((line) => !/^\(drive A: .*\)$/.test(line));
  assert.ok(expected.includes('(saved BALLS on the data disk)'), expected.join('\n'));
  assert.equal(await page.$eval('#spoken', (region) => region.getAttribute('aria-live')),
               'polite');
  const full = [...expected, '(THE QUIZZATRON has ended.)'];
  const heard = async () => (await spokenLines(page)).filter((line) => !HINT.test(line));
  // After each step, all the region has said is what the text host said so far.
  const steps = scriptSteps(readFileSync(TEXT_GAME, 'utf8'));
  for (const [at, step] of steps.entries()) {
    await playStep(page, player, step, at === steps.length - 1);
    const said = await heard();
    assert.deepEqual(said, full.slice(0, said.length), `after step ${at + 1}, ${JSON.stringify(step)}`);
  }
  await page.waitForFunction(() => window.quizzatronPage.ended === 0);
  assert.deepEqual(await heard(), full);
  // At a request for a disk not in the drive, the region names the button that puts it in.
  const all = await spokenLines(page);
  const request = all.indexOf('Put your data disk in drive A. Press enter when you are ready.');
  assert.ok(all.slice(request, request + 3).includes('(press the Data disk button, then ENTER)'),
            all.join('\n'));
  assert.deepEqual(problems, []);
});

test('the Text view plays a turn with the picture hidden, and gives the keys back',
     async (t) => {
  const { page, player, problems } = await freshPage(t);
  const answer = async (text) => {
    const before = await player.waits();
    await page.type('#answer', text);
    await page.keyboard.press('Enter');
    await player.settled(before);
  };
  await page.keyboard.down('Alt');
  await page.keyboard.press('t');
  await page.keyboard.up('Alt');
  const view = await page.evaluate(() => ({
    canvas: getComputedStyle(document.getElementById('screen')).display,
    focused: document.activeElement.id,
    label: document.querySelector('label[for="answer"]').textContent,
    pressed: document.getElementById('text-view').getAttribute('aria-pressed'),
  }));
  assert.deepEqual({ ...view, label: Boolean(view.label) },
                   { canvas: 'none', focused: 'answer', label: true, pressed: 'true' });
  for (const text of ['', 'new', 'a cat', 'it has fur']) await answer(text);
  const conversation = await page.$$eval('#conversation p', (lines) =>
    lines.map((line) => line.textContent));
  for (const line of ['Now tell me what you are thinking of.', 'a cat',
                      'Tell me something you know about a cat.', 'it has fur',
                      'Okay.  Now I know about a cat.', 'Do you want to play again?']) {
    assert.ok(conversation.includes(line), `${line} in ${JSON.stringify(conversation)}`);
  }
  // The button takes the picture back; the keys go to the game again.
  await page.click('#text-view');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  assert.deepEqual(problems, []);
});

test('after Import... the keys reach the game', async (t) => {
  const { page, player } = await freshPage(t);
  for (const choose of [(chooser) => chooser.cancel(), async (chooser) => {
    const file = join(work, 'run', 'ZOO');
    mkdirSync(join(work, 'run'), { recursive: true });
    writeFileSync(file, readFileSync(join(env.QZ_DISK, 'GAMES')));
    await chooser.accept([file]);
    await page.waitForFunction(() => /ZOO is on the data disk/
      .test(document.getElementById('status').textContent));
  }]) {
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#import-button')]);
    await choose(chooser);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    await player.press('Enter');  // it would open the file chooser again on the button
  }
});

test('the page has no WCAG 2.1 A or AA violations, on a desktop and a phone',
     { timeout: 300000 }, async (t) => {
  const { page, player } = await freshPage(t);
  const check = async (where) =>
    assert.deepEqual(await accessibilityViolations(page, work), [], where);
  await check('the welcome');
  await player.type('\n');
  await check('the menu');
  await player.type('NEW\nCAT\n');
  await check('a question');
  await player.type('IT HAS FUR\nSAVE\n');
  await check('the save dialogue');
  await page.click('#text-view');
  await check('the Text view');
  await resized(page, { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true,
                        hasTouch: true });
  await check('the Text view on a phone');
  await page.click('#menu-button');  // a phone's menu holds the view's button
  await check('the menu on a phone');
  await page.click('#text-view');
  await check('the picture on a phone');
  // Every control has a name and the hidden typing field is out of the Tab order.
  const tabbable = await page.$$eval('button, select, input, canvas, [tabindex]', (all) =>
    all.filter((e) => e.tabIndex >= 0 && !e.hidden && e.type !== 'file').map((e) => e.id));
  assert.ok(!tabbable.includes('typing'), tabbable.join(' '));
  assert.equal(await page.$$eval('h1', (headings) => headings.length), 1);
});
