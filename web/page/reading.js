// What the program says for a person who cannot see the picture (pc/hosts/browser: each
// wait's new text, in the form for the ear): the live region, which a screen reader speaks,
// and the Text view, the conversation as large text beside a field to answer in.
import { ESC, deliver, typeText } from './keys.js';
import { $, focusGame } from './state.js';

const KEPT = 1000;  // lines of the conversation, and sayings of the live region
const TEXT_VIEW_KEY = 't';  // with Alt

function paragraphs(lines) {
  return lines.map((line) => {
    const p = document.createElement('p');
    p.textContent = line;
    return p;
  });
}

function keepLast(box) {
  while (box.childElementCount > KEPT) box.firstElementChild.remove();
}

// Whole lines from the program. The live region takes each saying as one text, so that a
// screen reader says its lines in their order.
export function say(text) {
  const lines = text.split('\n');
  if (lines.at(-1) === '') lines.pop();
  const saying = document.createElement('p');
  saying.textContent = lines.join('\n');
  $('spoken').append(saying);
  keepLast($('spoken'));
  const conversation = $('conversation');
  conversation.append(...paragraphs(lines));
  keepLast(conversation);
  conversation.scrollTop = conversation.scrollHeight;
}

// A new run of the program: nothing said yet.
export function startReading() {
  $('spoken').replaceChildren();
  $('conversation').replaceChildren();
}

function showTextView(on, remember = true) {
  document.body.classList.toggle('text-view', on);
  $('textview').hidden = !on;
  $('text-view').setAttribute('aria-pressed', String(on));
  if (remember) localStorage.setItem('quizzatron.textView', on ? 'yes' : 'no');
  focusGame();
}

const textViewOn = () => document.body.classList.contains('text-view');

export function setUpReading() {
  $('text-view').addEventListener('click', () => showTextView(!textViewOn()));
  document.addEventListener('keydown', (e) => {
    if (e.altKey && !e.ctrlKey && e.key.toLowerCase() === TEXT_VIEW_KEY) {
      e.preventDefault();
      e.stopImmediatePropagation();
      showTextView(!textViewOn());
    }
  }, { capture: true });
  // A line of the field is typed as its keys and ENTER, as the text host types one; ESC
  // is the ESC key by itself.
  const answer = $('answer');
  $('answer-form').addEventListener('submit', (e) => {
    e.preventDefault();
    typeText(`${answer.value}\n`);
    answer.value = '';
    answer.focus();
  });
  answer.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape') return;
    e.preventDefault();
    answer.value = '';
    deliver(ESC, performance.now(), true);
  });
  showTextView(localStorage.getItem('quizzatron.textView') === 'yes', false);
}
