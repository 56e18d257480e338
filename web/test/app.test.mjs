// The page as an app, in Chromium and in Firefox: installed and opened with no network, a
// new build taken up whole, a phone's screen, two tabs on one data disk, a store that fails,
// and imports that cannot hurt.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import test from 'node:test';
import { fileURLToPath } from 'node:url';

import { LIGHT_PANELS, Player, differences, nativeFrame, openBrowser, serve,
         shownFrame } from './harness.mjs';

const env = process.env;
const work = env.QZ_WORK;
const kind = env.QZ_BROWSER_KIND || 'chromium';
const isChromium = kind === 'chromium';
const project = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const run = join(work, 'run-app');

async function launch(t, options = {}) {
  const browser = await openBrowser({ work, executablePath: env.QZ_BROWSER, kind, ...options });
  t.after(() => browser.close());
  return browser;
}

function stop(server) {
  server.closeAllConnections();
  server.close();
}

async function served(t, folder = env.QZ_WEB) {
  const { server, url } = await serve(folder);
  t.after(() => stop(server));
  return { server, url };
}

// A page of the browser, its program waiting for a key. A touch screen is set before the page
// opens, as setting it later loads the page again.
async function opened(browser, url, viewport) {
  const page = await browser.browser.newPage();
  if (viewport) await page.setViewport(viewport);
  page.problems = [];
  page.on('pageerror', (error) => page.problems.push(error.message));
  await page.goto(url);
  page.player = new Player(page);
  await page.player.settled();
  return page;
}

// A narrow screen whose picture is 1600 x 1200, 5 x 6 pixels a frame pixel: the picture as
// it compares with the native game's.
const WHOLE_BLOCKS = { width: 320, height: 568, deviceScaleFactor: 5 };

const says = (page) => page.$eval('#status', (line) => line.textContent);

async function disk(page, index) {
  await page.click(`[data-disk="${index}"]`);
  await page.waitForFunction((index) => window.quizzatronPage.drive === index, {}, index);
}

// The page's service worker is active and its cache filled.
const offlineReady = (page) => page.evaluate(async () => {
  await navigator.serviceWorker.ready;
});

// The data disk in the browser's store, each file as hex.
const storedFiles = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const request = indexedDB.open('/disks/data', 21);
  request.onerror = () => reject(request.error);
  request.onsuccess = () => {
    const files = {};
    const cursor = request.result.transaction(['FILE_DATA']).objectStore('FILE_DATA').openCursor();
    cursor.onsuccess = () => {
      const at = cursor.result;
      if (!at) {
        request.result.close();
        resolve(files);
        return;
      }
      if (at.value.contents) {
        files[String(at.key).replace('/disks/data/', '')] = [...new Uint8Array(at.value.contents)]
          .map((byte) => byte.toString(16).padStart(2, '0')).join('');
      }
      at.continue();
    };
    cursor.onerror = () => reject(cursor.error);
  };
}));

const savedList = (page) => page.$$eval('#saves option', (options) => options.map((o) => o.value));

// SAVE under `password`; the data disk goes in when it is not.
async function save(page, password) {
  await page.player.type(`SAVE\nYES\n${password}\n`);
  if (await page.evaluate(() => window.quizzatronPage.drive) !== 1) await disk(page, 1);
  await page.player.type('\n');
  await page.waitForFunction(() => window.quizzatronPage.dataDisk !== 'saving');
}

// QUIT, from a game, with the program disk put back; the page offers to start again.
async function quit(page) {
  await page.player.type('QUIT\nY\nN\nQUIT\n');
  if (await page.evaluate(() => window.quizzatronPage.drive) !== 0) await disk(page, 0);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.quizzatronPage.ended === 0);
}

test('after one visit the page is installable, and opens and plays with no network',
     async (t) => {
  const { server, url } = await served(t);
  const browser = await launch(t);
  const page = await opened(browser, url, WHOLE_BLOCKS);
  await offlineReady(page);
  if (isChromium) {
    const cdp = await page.createCDPSession();
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    const manifest = await cdp.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, []);
  }
  stop(server);  // and no server either
  try {
    await page.setOfflineMode(true);
  } catch (error) {
    if (isChromium) throw error;  // WebDriver BiDi may not offer it: the server is gone anyway
  }
  await page.reload();
  await page.player.settled();
  await page.player.type('\nNEW\nCAT\nIT HAS FUR\n');
  const native = nativeFrame({ native: env.QZ_NATIVE, disks: [`${env.QZ_DISK},ro`],
                               keys: '\nNEW\nCAT\nIT HAS FUR\n', work: join(run, 'native') });
  const found = differences((await shownFrame(page)).frame, native, LIGHT_PANELS);
  assert.equal(found.length, 0, `${found.length} pixels differ from the native game's`);
  assert.deepEqual(page.problems, []);
});

// The edition of each kind of file the page has loaded: the page, its modules, the program.
const editions = (page) => page.evaluate(() => [
  document.querySelector('meta[name="edition"]')?.content ?? '1',
  String(window.quizzatronEdition ?? 1), String(window.quizzatronProgramEdition ?? 1)]);

// The edition of the workshop's module, which a page loads only when it needs it.
async function workshopEdition(page) {
  await page.addScriptTag({ url: 'workshop.js' });
  return page.evaluate(() => String(window.quizzatronWorkshopEdition ?? 1));
}

// The builds' caches.
const cacheNames = (page) => page.evaluate(async () =>
  (await caches.keys()).filter((name) => name !== 'quizzatron-pages'));

test('a new build served over the old one is taken up whole after a reload', async (t) => {
  rmSync(run, { recursive: true, force: true });
  const folder = join(run, 'served');
  const next = join(run, 'next');
  cpSync(env.QZ_WEB, folder, { recursive: true });
  cpSync(env.QZ_WEB, next, { recursive: true });
  const page2 = join(next, 'index.html');
  writeFileSync(page2, readFileSync(page2, 'utf8')
    .replace('<title>', '<meta name="edition" content="2">\n<title>'));
  appendFileSync(join(next, 'page', 'state.js'), 'window.quizzatronEdition = 2;\n');
  appendFileSync(join(next, 'quizzatron.js'), ';window.quizzatronProgramEdition = 2;\n');
  appendFileSync(join(next, 'workshop.js'), ';window.quizzatronWorkshopEdition = 2;\n');
  execFileSync('cmake', [`-DWEB_DIR=${next}`,
                         `-DTEMPLATE=${join(project, 'web', 'service-worker.js.in')}`,
                         '-P', join(project, 'pc', 'hosts', 'browser', 'offline_files.cmake')]);

  const { url } = await served(t, folder);
  const browser = await launch(t);
  const page = await opened(browser, url);
  await offlineReady(page);
  await page.reload();
  await page.player.settled();
  assert.deepEqual(await editions(page), ['1', '1', '1']);
  const first = await cacheNames(page);
  assert.equal(first.length, 1);

  // Halfway through the copy: the new worker and page, the old program.
  for (const file of ['service-worker.js', 'index.html', 'page/state.js', 'workshop.js']) {
    cpSync(join(next, file), join(folder, file));
  }
  for (let reloads = 0; reloads < 2; ++reloads) {
    await page.reload();
    await page.player.settled();
    await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update().catch(() => {});
      while (registration.installing) await new Promise((resolve) => setTimeout(resolve, 20));
    });
    assert.deepEqual(await editions(page), ['1', '1', '1'], 'the old build, whole');
    assert.deepEqual(await cacheNames(page), first);
  }

  // The copy complete: the new build comes in, and opens at the next reload.
  cpSync(join(next, 'quizzatron.js'), join(folder, 'quizzatron.js'));
  await page.reload();
  await page.player.settled();
  await page.waitForFunction(() => document.getElementById('status').textContent
    .includes('new edition'), { timeout: 30000 });
  // The new build has taken over, but a file this page loads now is still of its own.
  assert.deepEqual(await editions(page), ['1', '1', '1']);
  assert.equal(await workshopEdition(page), '1');
  await page.reload();
  await page.player.settled();
  assert.deepEqual(await editions(page), ['2', '2', '2'], 'the new build, whole');
  assert.equal(await workshopEdition(page), '2');
  await page.waitForFunction(async () => (await caches.keys()).length === 2);  // and the pages'
  const now = await cacheNames(page);
  assert.ok(!now.includes(first[0]), 'the old build is dropped');
  await page.player.type('\n');
  assert.deepEqual(page.problems, []);
});

// Visible controls smaller than a finger's 44 x 44 CSS px.
const smallControls = (page) => page.evaluate(() =>
  [...document.querySelectorAll('button, select, input:not(#typing)')]
    .filter((control) => control.getClientRects().length)
    .map((control) => ({ control: control.id || control.textContent.trim(),
                         size: control.getBoundingClientRect() }))
    .filter(({ size }) => size.width < 44 || size.height < 44)
    .map(({ control, size }) => `${control}: ${size.width} x ${size.height}`));

const layoutOf = (page) => page.evaluate(() => {
  const picture = document.getElementById('screen').getBoundingClientRect();
  const status = document.getElementById('status');
  return {
    picture: { top: picture.top, bottom: picture.bottom, width: picture.width,
               height: picture.height },
    width: innerWidth,
    visible: visualViewport.height,
    overflow: document.documentElement.scrollWidth - innerWidth,
    statusCut: status.scrollWidth - status.clientWidth,
    saves: document.getElementById('saves').getBoundingClientRect().width,
    stage: document.getElementById('stage').getBoundingClientRect().toJSON(),
    app: [document.getElementById('app').scrollHeight, document.getElementById('app').clientHeight,
          document.getElementById('app').clientWidth],
  };
});

test('a phone is a first-class screen', async (t) => {
  const { url } = await served(t);
  const browser = await launch(t);
  const touch = isChromium;  // WebDriver BiDi has no touch screen to emulate
  const phone = (width, height) => ({ width, height, deviceScaleFactor: 2, isMobile: touch,
                                      hasTouch: touch });
  const page = await opened(browser, url, phone(390, 844));
  await page.player.type('\n');
  await page.evaluate(() => {
    // A message as long as any the page gives.
    document.getElementById('status').textContent = 'QUIZZATRONQUIZZATRON.GAME is not put on ' +
      'the data disk: a game\'s file is named by its password, 1 to 8 letters, digits or spaces.';
  });
  const shots = join(run, 'shots');
  mkdirSync(shots, { recursive: true });
  for (const [width, height] of [[390, 844], [320, 568], [844, 390]]) {
    const at = `${width} x ${height}`;
    await page.setViewport(phone(width, height));
    await page.evaluate(() => new Promise((resolve) =>
      requestAnimationFrame(() => requestAnimationFrame(resolve))));
    for (const menu of [false, true]) {
      if (menu) await page.click('#menu-button');
      await page.screenshot({ path: join(shots, `${width}x${height}${menu ? '-menu' : ''}.png`) });
      const shown = await layoutOf(page);
      assert.ok(shown.picture.top <= 60, `${at}: the picture at ${shown.picture.top}`);
      assert.ok(Math.abs(shown.picture.width * 3 - shown.picture.height * 4) <= 4, `${at}: 4:3`);
      if (width < height) {
        assert.ok(shown.picture.width >= width - 1, `${at}: full width, ${JSON.stringify(shown)}`);
      }
      assert.ok(shown.picture.bottom <= height + 1, `${at}: the whole picture in view`);
      assert.deepEqual(await smallControls(page), [], `${at}: controls too small`);
      assert.ok(shown.overflow <= 0 && shown.statusCut <= 0, `${at}: nothing cut at the side`);
      if (menu) {
        assert.ok(shown.saves >= 120, `${at}: the saved-games list is ${shown.saves} wide`);
        await page.click('#menu-button');
      }
    }
  }

  // A turn by taps and the system keyboard; the keyboard takes the lower part of the
  // screen, and the picture stays in view above it.
  await page.setViewport(phone(390, 844));
  const picture = await page.$('#screen');
  if (touch) {
    await picture.tap();
  } else {
    await page.click('#menu-button');
    await page.click('#keyboard');
  }
  assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
  for (const [width, height] of [[390, 500], [844, 200]]) {
    await page.setViewport(phone(width, height));
    await page.evaluate(() => new Promise((resolve) =>
      requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const shown = await layoutOf(page);
    assert.ok(shown.picture.top >= -1 && shown.picture.bottom <= shown.visible + 1,
              `${width} x ${height} with the keyboard up: ${JSON.stringify(shown.picture)}`);
  }
  await page.screenshot({ path: join(shots, 'keyboard-up.png') });
  for (const character of 'NEW\n') {
    const before = await page.player.waits();
    if (character === '\n') {
      await page.keyboard.press('Enter');
    } else {
      await page.keyboard.sendCharacter(character);
    }
    await page.player.settled(before);
  }
  await page.setViewport({ ...WHOLE_BLOCKS, isMobile: touch, hasTouch: touch });
  const native = nativeFrame({ native: env.QZ_NATIVE, disks: [`${env.QZ_DISK},ro`],
                               keys: '\nNEW\n', work: join(run, 'native') });
  const found = differences((await shownFrame(page)).frame, native, LIGHT_PANELS);
  assert.equal(found.length, 0, `${found.length} pixels differ from the native game's`);
  assert.deepEqual(page.problems, []);
});

test('two tabs on one data disk: every save reaches the store', async (t) => {
  const { url } = await served(t);
  const browser = await launch(t);
  const a = await opened(browser, url);
  const b = await opened(browser, url);
  await a.bringToFront();
  await a.player.type('\nNEW\nCAT\nIT HAS FUR\n');
  await save(a, 'SAME');
  const fromA = (await storedFiles(a)).SAME;
  await b.bringToFront();
  await b.player.type('\nNEW\nDOG\nIT BARKS\n');
  await save(b, 'SAME');
  assert.notEqual((await storedFiles(b)).SAME, fromA);
  await a.bringToFront();
  await save(a, 'SAME');  // the same bytes as A's first save
  assert.equal((await storedFiles(a)).SAME, fromA, "A's last save is in the store");
  assert.equal(await a.evaluate(() => window.quizzatronPage.dataDisk), 'saved');

  // B saves another game while A's data disk is in the drive: A's disk takes it once the
  // disk is out, and A's next save leaves it as B saved it.
  await b.bringToFront();
  await save(b, 'OTHER');
  const fromB = (await storedFiles(b)).OTHER;
  await a.bringToFront();
  assert.deepEqual(await savedList(a), ['SAME']);
  await disk(a, 0);
  await a.waitForFunction(() => [...document.querySelectorAll('#saves option')]
    .some((option) => option.value === 'OTHER'));
  await save(a, 'SAME');
  assert.deepEqual(await storedFiles(a), { OTHER: fromB, SAME: fromA });
  assert.deepEqual([...a.problems, ...b.problems], []);
});

test('a store that fails is tried again, and the page warns before it is closed',
     async (t) => {
  const { url } = await served(t);
  const browser = await launch(t);
  const page = await opened(browser, url);
  const breakStore = () => page.evaluate(() => {
    window.realPut = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = () => {
      throw new DOMException('The quota is used up', 'QuotaExceededError');
    };
  });
  const mendStore = () => page.evaluate(() => {
    IDBObjectStore.prototype.put = window.realPut;
  });
  const warnsOnClose = () => page.evaluate(() => {
    const leaving = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(leaving);
    return leaving.defaultPrevented;
  });
  const shownState = () => page.evaluate(() => ({
    disk: window.quizzatronPage.dataDisk,
    button: !document.getElementById('save-again').hidden,
  }));

  await page.player.type('\nNEW\nCAT\nIT HAS FUR\n');
  await breakStore();
  await save(page, 'PETS');
  assert.match(await says(page), /could not be saved.*QuotaExceededError/);
  assert.deepEqual(await shownState(), { disk: 'unsaved', button: true });
  assert.equal(await warnsOnClose(), true);
  await mendStore();
  await page.click('#save-again');
  await page.waitForFunction(() => window.quizzatronPage.dataDisk === 'saved');
  assert.deepEqual(await shownState(), { disk: 'saved', button: false });
  assert.equal(await warnsOnClose(), false);
  const pets = (await storedFiles(page)).PETS;
  assert.ok(pets);

  // Failing again: the next change tries again, and takes the earlier one with it.
  await breakStore();
  await page.player.type('YES\n\nYES\nYES\n');
  await save(page, 'ZOO');
  assert.equal((await shownState()).disk, 'unsaved');
  await mendStore();
  await save(page, 'ZOO2');
  assert.deepEqual(await shownState(), { disk: 'saved', button: false });
  assert.match(await says(page), /saved in this browser again/);
  let stored = await storedFiles(page);
  assert.deepEqual(Object.keys(stored).sort(), ['PETS', 'ZOO', 'ZOO2']);
  assert.equal(stored.ZOO, stored.ZOO2);

  // A save not stored when the program ends is on the data disk of its next run.
  await breakStore();
  await save(page, 'LAST');
  await quit(page);
  await page.click('#restart');
  await page.player.settled();
  await page.waitForFunction(() => window.quizzatronPage.dataDisk === 'unsaved');
  assert.deepEqual(await savedList(page), ['LAST', 'PETS', 'ZOO', 'ZOO2']);
  await mendStore();
  await page.click('#save-again');
  await page.waitForFunction(() => window.quizzatronPage.dataDisk === 'saved');
  stored = await storedFiles(page);
  assert.equal(stored.LAST, stored.ZOO);
  assert.deepEqual(page.problems, []);
});

test('imports that cannot hurt', async (t) => {
  const { url } = await served(t);
  const browser = await launch(t);
  const page = await opened(browser, url);
  const uploads = join(run, 'imports');
  rmSync(uploads, { recursive: true, force: true });
  mkdirSync(uploads, { recursive: true });
  const game = readFileSync(join(env.QZ_DISK, 'GAMES'));
  const upload = async (names) => {
    const input = await page.$('#import');
    const before = await says(page);
    await input.uploadFile(...names.map((name) => join(uploads, name)));
    await page.waitForFunction((before) =>
      document.getElementById('status').textContent !== before, {}, before);
    return says(page);
  };

  writeFileSync(join(uploads, 'HUGE'), Buffer.alloc(12 * 1024 * 1024, 1));
  assert.match(await upload(['HUGE']),
               /^HUGE is not put on the data disk: it is 12582912 bytes, and the whole data disk holds 368640\.$/);
  await page.player.type('\nNEW\nCAT\nIT HAS FUR\n');  // the game plays on
  assert.equal(await page.evaluate(() => window.quizzatronPage.ended), null);

  writeFileSync(join(uploads, ' CATS'), game);
  assert.equal(await upload([' CATS']), '" CATS" is on the data disk: REMEMBER it with the ' +
                                        'password " CATS", typed with a blank first.');

  const many = [];
  for (let i = 0; i < 1000; ++i) {
    const name = i < 5 ? `G${i}` : `JUNK${i}.TXT`;
    writeFileSync(join(uploads, name), i < 5 ? game : 'HELLO\n');
    many.push(name);
  }
  const summary = await upload(many);
  assert.ok(summary.length < 300, summary);
  assert.match(summary, /^Of 1000 files, 5 are on the data disk \(G0, G1, G2 and 2 more\); 995 are not put on it: 995 as a game's file is named by its password/);
  await page.waitForFunction(() => window.quizzatronPage.dataDisk === 'saved');
  assert.deepEqual(Object.keys(await storedFiles(page)).sort(),
                   [' CATS', 'G0', 'G1', 'G2', 'G3', 'G4']);

  // The next run starts with nothing said.
  await quit(page);
  await page.click('#restart');
  await page.player.settled();
  assert.equal(await says(page), '');
  assert.deepEqual(page.problems, []);
});
