// Figures of the browser edition, against its goals: the transfer (all files, gzip), the
// first frame after navigation (cold cache, loopback server), the whole browser's processor
// use while the game waits for a key, and the pacing of the speaker's bursts.
//   QZ_WORK=... node web/bench/bench.mjs WEB_FOLDER CHROMIUM   (`make bench-web`)
import { readFileSync, readdirSync } from 'node:fs';
import { join, relative } from 'node:path';
import { gzipSync } from 'node:zlib';

import { Player, openBrowser, serve } from '../test/harness.mjs';

const [folder, executablePath] = process.argv.slice(2);
const work = process.env.QZ_WORK;
const say = (text) => console.log(text);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const missed = [];
const goal = (what, met) => {
  if (!met) missed.push(what);
  return met ? '' : '  MISSED';
};

const kTransferGoalKB = 120;
// Transfer: every file of the folder (the page's modules in page/ too) as a server gzips it.
// The goal is for what the page fetches when it opens; the rest (the workshop) comes when
// asked for.
const gzipped = new Map();
let total = 0;
const files = readdirSync(folder, { recursive: true, withFileTypes: true })
  .filter((entry) => entry.isFile())
  .map((entry) => relative(folder, join(entry.path, entry.name)));
for (const name of files.sort()) {
  const bytes = readFileSync(join(folder, name));
  const zipped = gzipSync(bytes, { level: 9 }).length;
  total += zipped;
  gzipped.set(name, zipped);
  say(`transfer  ${name.padEnd(18)} ${String(bytes.length).padStart(7)} B, gzip ${zipped} B`);
}
say(`transfer  all files gzip ${(total / 1024).toFixed(1)} KB`);

const { server, url } = await serve(folder);
try {
  // First frame: a fresh profile (its storage not yet made) and then loads with the cache off.
  const chromium = await openBrowser({ work, executablePath });
  const firstFrames = [];
  const fetched = new Set();
  for (let load = 0; load < 11; ++load) {
    const page = await chromium.browser.newPage();
    await page.setCacheEnabled(false);
    await page.setBypassServiceWorker(true);  // the network's figure, not the worker's cache
    if (load === 0) {
      page.on('request', (request) => {
        const path = new URL(request.url()).pathname.slice(1);
        fetched.add(path === '' ? 'index.html' : path);
      });
    }
    await page.goto(url);
    await page.waitForFunction(() => window.quizzatronPage.firstFrame !== null);
    firstFrames.push(await page.evaluate(() => window.quizzatronPage.firstFrame));
    await page.close();
  }
  say(`transfer  fetched: ${[...fetched].sort().join(' ')}`);
  const opening = [...fetched].reduce((sum, name) => sum + (gzipped.get(name) || 0), 0);
  say(`transfer  the page as it opens (${fetched.size} files) gzip ` +
      `${(opening / 1024).toFixed(1)} KB (goal: at most ${kTransferGoalKB} KB)` +
      goal('transfer', opening <= kTransferGoalKB * 1024));
  const later = firstFrames.slice(1);
  const kFreshGoalMs = 80;
  say(`first frame  fresh profile ${firstFrames[0].toFixed(0)} ms; cold cache, 10 loads: ` +
      `median ${median(later).toFixed(0)} ms, worst ${Math.max(...later).toFixed(0)} ms ` +
      `(goal: fresh profile within ${kFreshGoalMs} ms, every load within 250 ms)` +
      goal('first frame', firstFrames[0] <= kFreshGoalMs && Math.max(...later) <= 250));

  // Tones: the keys that make the program think, each timed from the key press to the
  // program's next wait, against the length of the bursts played meanwhile.
  const page = await chromium.browser.newPage();
  await page.goto(url);
  const player = new Player(page);
  await player.settled();
  await player.type('\nNEW\n');
  const paced = async (key) => {
    const before = await player.state();
    await player.press(key);
    const after = await player.state();
    return { bursts: after.tones - before.tones, length: after.toneSeconds - before.toneSeconds,
             took: (after.waitTime - after.keyTime) / 1000 };
  };
  const report = (what, runs) => {
    const bursts = runs.reduce((sum, run) => sum + run.bursts, 0);
    const length = runs.reduce((sum, run) => sum + run.length, 0);
    const took = runs.reduce((sum, run) => sum + run.took, 0);
    const off = (took / length - 1) * 100;
    say(`tones  ${what}: ${bursts} bursts of ${(length * 1000).toFixed(1)} ms took ` +
        `${(took * 1000).toFixed(1)} ms, ${off >= 0 ? '+' : ''}${off.toFixed(2)} % ` +
        '(goal: within 1 %)');
  };
  await player.type('CAT');
  report('a new thing (the ten thinking steps)', [await paced('Enter')]);
  await player.type('IT HAS FUR\n');
  // A refused key: three bursts of n = 100; ten such keys.
  const refused = [];
  for (let i = 0; i < 10; ++i) refused.push(await paced('ArrowUp'));
  report('ten refused keys', refused);

  // Idle: the whole browser while the game waits, once the sound device has been let go.
  await page.waitForFunction(() => window.quizzatronPage.sound !== 'running', { timeout: 5000 })
    .catch(() => {});
  const sound = (await player.state()).sound;
  const root = chromium.browser.process().pid;
  const cpu = () => processTree(root).reduce((sum, pid) => sum + cpuTicks(pid), 0);
  const start = cpu();
  const startedAt = Date.now();
  await new Promise((resolve) => setTimeout(resolve, 10000));
  const ticks = cpu() - start;
  const seconds = (Date.now() - startedAt) / 1000;
  const perSecond = 100;  // USER_HZ
  say(`idle  the whole browser over ${seconds.toFixed(1)} s waiting for a key (sound ${sound}): ` +
      `${ticks} ticks, ${(ticks / perSecond / seconds * 100).toFixed(2)} % of a core ` +
      '(goal: within 1 %)');
  await chromium.close();
} finally {
  server.close();
}
if (missed.length > 0) {
  say(`bench-web: goals missed: ${missed.join(', ')}`);
  process.exitCode = 1;
}

function processTree(root) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch (error) {
      // gone meanwhile
    }
  }
  const tree = [root];
  for (let i = 0; i < tree.length; ++i) tree.push(...(children.get(tree[i]) || []));
  return tree;
}

// User and system time of a process and of its children that have ended, in ticks.
function cpuTicks(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(fields[11]) + Number(fields[12]) + Number(fields[13]) + Number(fields[14]);
  } catch (error) {
    return 0;
  }
}
