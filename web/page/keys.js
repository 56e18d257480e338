// Keys. The program takes a key only when it waits for one: keys pressed while it is busy
// are typed ahead and discarded by the program, as on the PC. A key press reaches this page
// only once the program pauses, so its time tells whether the program had already looked
// for keys typed ahead when it was pressed. Pasted text is typed one key at each wait, so
// none of it is lost.
import { plainText, program } from './program.js';
import { startSound } from './sound.js';
import { toggleFullScreen } from './screen.js';
import { $, state, tell } from './state.js';

export const DRIVE_ACTION = 0x10000;
export const NO_EVENT = -1;

const events = [];      // keys and drive actions in the order they came
const typedText = [];   // the keys of pasted or dropped text
let waiting = null;     // resolves the program's wait
let lastLook = -Infinity;  // when the program last looked for keys typed ahead
let ended = false;

function resolveWait(value, time) {
  if (value < DRIVE_ACTION) state.keyTime = time;
  const resolve = waiting;
  waiting = null;
  state.waiting = false;
  resolve(value);
}

// A key (`isKey`) or a drive action, pressed at `time`.
export function deliver(value, time, isKey) {
  if (ended) return;
  if (isKey && time < lastLook) return;
  if (waiting) {
    resolveWait(value, time);
  } else {
    events.push({ value, time, isKey });
  }
}

// A new run of the program: nothing typed ahead.
export function startKeys() {
  ended = false;
  events.length = 0;
  typedText.length = 0;
  lastLook = -Infinity;
}

// The program has ended: a wait still open ends with no key.
export function endKeys() {
  ended = true;
  if (waiting) resolveWait(NO_EVENT, performance.now());
}

// The program's wait for a key or drive action.
export function nextEvent() {
  while (events.length) {
    const event = events.shift();
    if (event.isKey && event.time < lastLook) continue;
    if (event.isKey) state.keyTime = event.time;
    return event.value;
  }
  if (ended) return NO_EVENT;
  ++state.waits;
  if (typedText.length) {
    const value = typedText.shift();
    state.typing = typedText.length;
    return value;
  }
  state.waiting = true;
  state.waitTime = performance.now();
  return new Promise((resolve) => {
    waiting = resolve;
  });
}

// The program's look for keys typed ahead.
export function pollEvent() {
  lastLook = performance.now();
  const event = events.shift();
  return event ? event.value : NO_EVENT;
}

// Extended keys: code 0 and the PC scan code.
const EXTENDED = {
  F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
  Home: 71, ArrowUp: 72, PageUp: 73, ArrowLeft: 75, ArrowRight: 77, End: 79, ArrowDown: 80,
  PageDown: 81, Insert: 82, Delete: 83,
};
const ENTER = 13;
const BACKSPACE = 8;
export const ESC = 27;
const NAMED = { Enter: ENTER, Escape: ESC, Backspace: BACKSPACE };

// A character beyond Latin-1 still arrives, as a code the program refuses (as in the window).
const codeOfCharacter = (codePoint) => (codePoint < 256 ? codePoint : 128);

function keyValue(e) {
  if (e.isComposing || e.metaKey) return null;
  if (e.key in EXTENDED) return EXTENDED[e.key] << 8;
  if (e.key in NAMED) return NAMED[e.key];
  // Ctrl and Alt combinations stay the browser's, but AltGr types text.
  const altGraph = e.getModifierState('AltGraph') || (e.ctrlKey && e.altKey);
  if ((e.ctrlKey || e.altKey) && !altGraph) return null;
  const characters = [...e.key];  // the text the key types, in the person's layout
  if (characters.length !== 1) return null;
  return codeOfCharacter(characters[0].codePointAt(0));
}

function isPaste(e) {
  return ((e.ctrlKey || e.metaKey) && (e.key === 'v' || e.key === 'V')) ||
         (e.shiftKey && e.key === 'Insert');
}

// Fields keep all their keys (the saved-games list, the Text view's answer); a button
// reached with Tab keeps its own.
const isField = (target) => target === $('saves') || target === $('answer');

function ownsKeys(target) {
  return isField(target) || target === $('import') || (target instanceof HTMLButtonElement);
}

// The page's own panels (the workshop, a link's game) keep every key they are typed in.
const pageOwnsKeys = (target) => target instanceof Element && target.closest('[data-keys="page"]');

// Pasted or dropped text, one key at each wait.
export function typeText(text) {
  for (const character of plainText(program(), text).replace(/\r\n?/g, '\n')) {
    const codePoint = character.codePointAt(0);
    if (character === '\n') {
      typedText.push(ENTER);
    } else if (character === '\t') {
      typedText.push(9);
    } else if (codePoint >= 32 && codePoint < 256 && codePoint !== 127 &&
               !(codePoint >= 128 && codePoint < 160)) {
      typedText.push(codePoint);
    }  // a character with no PC key is skipped
  }
  state.typing = typedText.length;
  if (waiting && typedText.length && !ended) {
    resolveWait(typedText.shift(), performance.now());
    state.typing = typedText.length;
  }
}

// A phone or tablet types into a field: what appears in it becomes keys. One character
// always stays in it, so that the system keyboard's backspace has something to delete.
const KEEP = '\u00a0';

function resetTyping(typing) {
  typing.value = KEEP;
  typing.setSelectionRange(1, 1);
}

function takeTyping(typing) {
  const text = typing.value;
  resetTyping(typing);
  if (!text.startsWith(KEEP)) {
    deliver(BACKSPACE, performance.now(), true);
    return;
  }
  const typed = [...text.slice(KEEP.length)];
  if (typed.length === 1) {
    const character = typed[0];
    deliver(character === '\n' ? ENTER : codeOfCharacter(character.codePointAt(0)),
            performance.now(), true);
  } else {
    typeText(typed.join(''));  // a whole word at once, as from a suggestion: like a paste
  }
}

// The system keyboard of a phone or tablet, which comes up for a text field in focus.
export function openKeyboard() {
  const typing = $('typing');
  startSound();
  resetTyping(typing);
  typing.focus();
  tell('The keyboard types into the game.');
}

export function setUpKeys() {
  document.addEventListener('keydown', (e) => {
    startSound();
    if (pageOwnsKeys(e.target)) return;
    if (ownsKeys(e.target) && (isField(e.target) || e.key === 'Enter' || e.key === ' ' ||
                               e.key === 'Tab')) {
      return;
    }
    if (e.altKey && e.key === 'Enter') {
      e.preventDefault();
      toggleFullScreen();
      return;
    }
    if (isPaste(e)) return;  // the paste event follows
    const value = keyValue(e);
    if (value === null) return;
    e.preventDefault();
    deliver(value, e.timeStamp, true);
  });

  document.addEventListener('paste', (e) => {
    if (isField(e.target) || pageOwnsKeys(e.target)) return;
    e.preventDefault();
    typeText(e.clipboardData.getData('text/plain'));
  });

  const typing = $('typing');
  typing.addEventListener('input', (e) => {
    if (!e.isComposing) takeTyping(typing);
  });
  typing.addEventListener('compositionend', () => takeTyping(typing));
  $('keyboard').addEventListener('click', openKeyboard);
}
