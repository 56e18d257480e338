// The page in headless Chromium, played as a person plays it, for the test and the
// benchmarks: the browser, a player that waits for each wait of the program, the native
// game's screenshots, and PNG pictures as pixels.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';

export { serve } from '../serve.mjs';

export const FRAME_WIDTH = 320;
export const FRAME_HEIGHT = 200;
// Where the page's picture may differ from the native game's: the light panels, whose
// colours come from the real clock.
export const LIGHT_PANELS = [{ x: 32, y: 85, width: 80, height: 23 },
                             { x: 208, y: 85, width: 80, height: 23 }];
// The mode-4 palette: black, light cyan, light magenta, white.
export const PALETTE = [[0x00, 0x00, 0x00], [0x55, 0xFF, 0xFF], [0xFF, 0x55, 0xFF],
                        [0xFF, 0xFF, 0xFF]];

// Chromium (or Firefox, `kind` 'firefox', through WebDriver BiDi) with a profile of its own
// (kept between launches when `profile` is given), on a machine whose network is closed.
export async function openBrowser({ work, executablePath, profile, args = [], kind = 'chromium' }) {
  const puppeteer = createRequire(join(work, 'package.json'))('puppeteer-core');
  const ownProfile = !profile;
  const userDataDir = profile || mkdtempSync(join(tmpdir(), `quizzatron-${kind}-`));
  let browser;
  if (kind === 'firefox') {
    browser = await puppeteer.launch({
      browser: 'firefox', executablePath, headless: true, userDataDir, args,
      extraPrefsFirefox: { 'media.autoplay.default': 0, 'media.volume_scale': '0.0',
                           'dom.disable_beforeunload': false },
    });
  } else {
    const flags = [
      `--user-data-dir=${userDataDir}`, '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic',
      '--autoplay-policy=no-user-gesture-required', '--mute-audio', ...args,
    ];
    // Chromium's sandbox refuses to run as root.
    if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
    browser = await puppeteer.launch({ executablePath, headless: true, args: flags });
  }
  return {
    browser,
    kind,
    profile: userDataDir,
    async close() {
      await browser.close();
      if (ownProfile) rmSync(userDataDir, { recursive: true, force: true });
    },
  };
}

const pageState = () => window.quizzatronPage;

// Drives the page through its keys, waiting after each for the program's next wait, as
// keys pressed while the program is busy are discarded.
export class Player {
  constructor(page, timeout = 60000) {
    this.page = page;
    this.timeout = timeout;
  }

  state() {
    return this.page.evaluate(pageState);
  }

  async waits() {
    return (await this.state()).waits;
  }

  // Until the program waits for a key with nothing left of pasted text.
  async settled(after = -1) {
    await this.page.waitForFunction((after) => {
      const s = window.quizzatronPage;
      return s && s.waiting && s.typing === 0 && s.waits > after;
    }, { timeout: this.timeout, polling: 20 }, after);
  }

  async press(key) {
    const before = await this.waits();
    await this.page.keyboard.press(key);
    await this.settled(before);
  }

  // Each character a key; a line feed is ENTER.
  async type(text) {
    for (const character of text) await this.press(character === '\n' ? 'Enter' : character);
  }

  // A button of the page, as a click.
  async click(selector) {
    await this.page.click(selector);
  }

  // After a click that gives the program a key or a disk: the next wait.
  async clickAndSettle(selector) {
    const before = await this.waits();
    await this.page.click(selector);
    await this.settled(before);
  }
}

// The frame as the page shows it: a screenshot of the canvas, each frame pixel read at the
// centre of its block. Returns palette indices, or -1 for a colour of no palette entry.
export async function shownFrame(page) {
  // The page paints a new frame at the display's next frame.
  await page.evaluate(() => new Promise((resolve) =>
    requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const canvas = await page.$('#screen');
  // The focus ring over the picture's edge is the page's, not the program's.
  await canvas.evaluate((element) => { element.style.outline = 'none'; });
  const png = decodePng(await canvas.screenshot({ type: 'png' }));
  await canvas.evaluate((element) => { element.style.outline = ''; });
  const frame = new Int8Array(FRAME_WIDTH * FRAME_HEIGHT);
  for (let y = 0; y < FRAME_HEIGHT; ++y) {
    for (let x = 0; x < FRAME_WIDTH; ++x) {
      const px = Math.floor((x + 0.5) * png.width / FRAME_WIDTH);
      const py = Math.floor((y + 0.5) * png.height / FRAME_HEIGHT);
      const [r, g, b] = png.rgb(px, py);
      frame[y * FRAME_WIDTH + x] =
        PALETTE.findIndex(([pr, pg, pb]) => pr === r && pg === g && pb === b);
    }
  }
  return { frame, width: png.width, height: png.height };
}

// The native game's last screen for a key script: palette indices.
export function nativeFrame({ native, disks, keys, work }) {
  mkdirSync(work, { recursive: true });
  const script = join(work, 'keys.txt');
  const shot = join(work, 'screen.png');
  writeFileSync(script, keys);
  rmSync(shot, { force: true });
  try {
    execFileSync(native, [], {
      env: { ...process.env, PC_KEYS: script, PC_SCREENSHOT: shot, PC_DRIVE_A: disks.join(':') },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
  } catch (error) {
    if (error.status !== 124) throw error;  // the script ran out at the screen wanted
  }
  const png = decodePng(readFileSync(shot));
  const frame = new Int8Array(FRAME_WIDTH * FRAME_HEIGHT);
  for (let y = 0; y < FRAME_HEIGHT; ++y) {
    for (let x = 0; x < FRAME_WIDTH; ++x) frame[y * FRAME_WIDTH + x] = png.index(x, y);
  }
  return frame;
}

// What the native game's text host says, in the form for the ear, to a key script.
export function nativeSpeech({ native, disks, keys }) {
  return execFileSync(native, [], {
    env: { ...process.env, PC_DISPLAY: 'text', PC_TEXT: 'speech', PC_KEYS: keys,
           PC_DRIVE_A: disks.join(':') },
    stdio: ['ignore', 'pipe', 'pipe'],
  }).toString('utf8');
}

// The lines the page's live region holds (each saying a paragraph of lines).
export function spokenLines(page) {
  return page.$$eval('#spoken p', (sayings) =>
    sayings.flatMap((saying) => saying.textContent.split('\n')));
}

// Runs axe-core on the page: the violations of the WCAG 2.1 A and AA rules, each as
// "rule: the elements".
export async function accessibilityViolations(page, work) {
  if (!(await page.evaluate(() => Boolean(window.axe)))) {
    await page.addScriptTag({ path: join(work, 'node_modules', 'axe-core', 'axe.min.js') });
  }
  const result = await page.evaluate(() => window.axe.run(document, {
    runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] },
  }));
  return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(', ')}`);
}

// Frame pixels that differ outside the given rectangles ({x, y, width, height}).
export function differences(shown, expected, except = []) {
  const outside = (x, y) => !except.some((r) =>
    x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height);
  const found = [];
  for (let y = 0; y < FRAME_HEIGHT; ++y) {
    for (let x = 0; x < FRAME_WIDTH; ++x) {
      const i = y * FRAME_WIDTH + x;
      if (shown[i] !== expected[i] && outside(x, y)) found.push({ x, y, shown: shown[i],
                                                                 expected: expected[i] });
    }
  }
  return found;
}

// PNG pictures as the two kinds here make them: 8-bit RGB or RGBA (screenshots) and
// palette images of 1 to 8 bits (the native game's), not interlaced.
export function decodePng(bytes) {
  const view = Buffer.from(bytes);
  if (view.readUInt32BE(0) !== 0x89504E47) throw new Error('not a PNG');
  let width = 0, height = 0, depth = 0, type = 0;
  let palette = null;
  const data = [];
  for (let at = 8; at < view.length;) {
    const length = view.readUInt32BE(at);
    const kind = view.toString('latin1', at + 4, at + 8);
    const body = view.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      type = body[9];
      if (body[12] !== 0) throw new Error('interlaced PNG');
    } else if (kind === 'PLTE') {
      palette = body;
    } else if (kind === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[type];
  const bitsPerPixel = depth * channels;
  const stride = Math.ceil(width * bitsPerPixel / 8);
  const step = Math.max(1, bitsPerPixel / 8);
  const raw = inflateSync(Buffer.concat(data));
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = pixels.subarray(y * stride, (y + 1) * stride);
    const up = y ? pixels.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; ++i) {
      const a = i >= step ? out[i - step] : 0;
      const b = up[i];
      const c = i >= step ? up[i - step] : 0;
      let value = line[i];
      if (filter === 1) value += a;
      else if (filter === 2) value += b;
      else if (filter === 3) value += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        value += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[i] = value & 0xFF;
    }
  }
  const index = (x, y) => {
    const bit = x * depth;
    const byte = pixels[y * stride + (bit >> 3)];
    return (byte >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
  };
  const rgb = (x, y) => {
    if (type === 3) {
      const i = index(x, y);
      return [palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]];
    }
    const at = y * stride + x * channels;
    return channels >= 3 ? [pixels[at], pixels[at + 1], pixels[at + 2]]
                         : [pixels[at], pixels[at], pixels[at]];
  };
  return { width, height, index, rgb };
}
