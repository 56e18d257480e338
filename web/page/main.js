// The page around THE QUIZZATRON's browser edition: the screen, the keys, the speaker, drive
// A and the data disk kept in the browser's storage, each a module here. This one starts the
// program, hands it the calls it makes while it runs, and offers to start it again once it
// has ended.
import { diskChanged, endDisks, importFiles, loadDataDisk, setUpDisks, showDrive, startDisks,
         whenSaved } from './disks.js';
import { endKeys, nextEvent, pollEvent, setUpKeys, startKeys, typeText } from './keys.js';
import { setUpLinks } from './links.js';
import { keepOffline } from './offline.js';
import { setUpPhone } from './phone.js';
import { canRunProgram, startProgram } from './program.js';
import { drawFrame, setUpScreen, toggleFullScreen } from './screen.js';
import { say, setUpReading, startReading } from './reading.js';
import { queueSound, recallMuted, setUpSound } from './sound.js';
import { $, focusGame, state, tell } from './state.js';
import { setUpWorkshop } from './workshop.js';

window.quizzatronPage = state;

function programEnded(status) {
  state.ended = status;
  endKeys();
  endDisks();
  $('ended-text').textContent = status === 0
    ? 'THE QUIZZATRON has ended.'
    : `THE QUIZZATRON has stopped (status ${status}).`;
  say(`(${$('ended-text').textContent})\n`);
  $('ended').hidden = false;
  $('restart').focus();
}

// What the program calls (pc/hosts/browser/page.cpp).
const page = {
  drawFrame,
  nextEvent,
  pollEvent,
  queueSound,
  sleepUntil(deadline) {
    return new Promise((resolve) => setTimeout(resolve, Math.max(0, deadline - performance.now())));
  },
  showDrive,
  diskChanged,
  say,
  programEnded,
};

async function start() {
  state.ended = null;
  tell('');  // what the page said belongs to the run before
  startKeys();
  startReading();
  $('ended').hidden = true;
  focusGame();
  if (!canRunProgram()) {
    tell('This browser cannot run the game: it needs WebAssembly.', true);
    return;
  }
  const fromStorage = startDisks();
  const module = await startProgram(page, (what) =>
    tell(`The game stopped with an internal error: ${what}`, true));
  await loadDataDisk(module, fromStorage);
  keepOffline();
}

setUpScreen(recallMuted);
setUpKeys();
setUpSound();
setUpDisks();
setUpWorkshop();
setUpLinks();
setUpReading();
setUpPhone();

const stage = $('stage');
const onPanel = (e) => e.target instanceof Element && e.target.closest('[data-keys="page"]');
stage.addEventListener('dragover', (e) => {
  if (!onPanel(e)) e.preventDefault();
});
stage.addEventListener('drop', (e) => {
  if (onPanel(e)) return;  // text dropped into the workshop's editor stays there
  e.preventDefault();
  if (e.dataTransfer.files.length) {
    importFiles([...e.dataTransfer.files]);
  } else {
    typeText(e.dataTransfer.getData('text/plain'));
  }
});
$('fullscreen').addEventListener('click', toggleFullScreen);
$('restart').addEventListener('click', async () => {
  await whenSaved();
  start();
});

start();
