// What tests and benchmarks read (window.quizzatronPage): how far the program is, and the
// figures of this load; and the status line, where the page answers the person.

export const state = {
  waits: 0,         // waits for a key so far
  waiting: false,   // the program waits for a key now
  typing: 0,        // keys of pasted text still to come
  firstFrame: null, // ms after navigation when the first frame was drawn
  drive: 0,         // the disk in the drive, -1 for none
  dataDisk: 'loading',  // the browser's copy: loading, saved, saving, unsaved
  ended: null,      // the exit status once the program has ended
  tones: 0,         // speaker bursts, and their length in seconds
  toneSeconds: 0,
  sound: 'none',    // the audio context: none, running, suspended
  keyTime: 0,       // when the last key that reached the program was pressed
  waitTime: 0,      // when the program last began to wait
};

export const $ = (id) => document.getElementById(id);

export function tell(text, trouble = false) {
  const line = $('status');
  line.textContent = text;
  line.classList.toggle('trouble', trouble);
}

// The game has the keys: the picture, or the Text view's field when that is shown.
export function focusGame() {
  const inText = document.body.classList.contains('text-view');
  $(inText ? 'answer' : 'screen').focus();
}
