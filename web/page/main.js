// The page around THE QUIZZATRON's browser edition: the screen, the keys, the speaker, drive
// A and the data disk kept in the browser's storage, each a module here. This one starts the
// program, hands it the calls it makes while it runs, and offers to start it again once it
// has ended.
import { diskChanged, endDisks, importFiles, loadDataDisk, setUpDisks, showDrive, startDisks,
         whenSaved } from './disks.js';
import { endKeys, nextEvent, pollEvent, setUpKeys, startKeys, typeText } from './keys.js';
import { keepOffline } from './offline.js';
import { setUpPhone } from './phone.js';
import { canRunProgram, startProgram } from './program.js';
import { drawFrame, setUpScreen, toggleFullScreen } from './screen.js';
import { say, setUpReading, startReading } from './reading.js';
import { queueSound, recallMuted, setUpSound } from './sound.js';
import { $, focusGame, state, tell } from './state.js';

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
setUpReading();
setUpPhone();

// The workshop and the links are loaded when first asked for: the page opens without them.
// A module that could not be loaded is asked for again at the next click or link.
const couldNotLoad = (error) => tell(`This part of the page could not be loaded: ${error.message}.`, true);

function openWorkshopAsked() {
  $('make-game').removeEventListener('click', openWorkshopAsked);
  import('./workshop.js').then((workshop) => {
    workshop.setUpWorkshop();  // its own button's handler from now on
    workshop.openWorkshop();
  }, (error) => {
    $('make-game').addEventListener('click', openWorkshopAsked);
    couldNotLoad(error);
  });
}
$('make-game').addEventListener('click', openWorkshopAsked);

let links = null;
function loadLinks() {
  if (!links) {
    $('share').removeEventListener('click', shareAsked);
    window.removeEventListener('hashchange', linkAsked);
    links = import('./links.js').then((module) => {
      module.setUpLinks();  // takes the link in the address, and the handlers from now on
      return module;
    }, (error) => {
      links = null;
      $('share').addEventListener('click', shareAsked);
      window.addEventListener('hashchange', linkAsked);
      throw error;
    });
  }
  return links;
}
function shareAsked() {
  loadLinks().then((module) => module.share(), couldNotLoad);
}
function linkAsked() {
  if (location.hash.startsWith('#game=')) loadLinks().catch(couldNotLoad);
}
$('share').addEventListener('click', shareAsked);
window.addEventListener('hashchange', linkAsked);
linkAsked();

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
