// The workshop: "Make a game". The text form in an editor, checked as it is typed with the
// tool's own messages at their lines, the picture of what the robot knows beside it, and
// the game put on the data disk under a password or downloaded.
import { dataDiskFiles, download, gameOnDataDisk, putGame } from './disks.js';
import { importName, program, readFiles } from './program.js';
import { $, focusGame, tell } from './state.js';
import { buildText, openFile } from './tool.js';

const PROGRAM_DISK = 0;
const CHECK_AFTER_MS = 300;  // a pause in typing

let checking = null;  // the timer of the next check
let checked = null;   // what the last check gave for the text
let checkedText = null;
let startedFrom = '';  // the text as it was started, to know whether it was changed

const editor = () => $('ws-text');

// The password a name typed for the game is, by the program's rules; null when it is none.
const passwordName = (text) => (program() && importName(program(), text)) || null;

// Says the lines of `message` ("N: why" for a line of the text) in the live region, each
// line's message a button that takes the editor there.
function showMessages(lines, trouble) {
  const list = $('ws-messages');
  const said = lines.map((line) => line.text).join('\n');
  if (list.dataset.said === said) return;  // nothing new for a screen reader to say
  list.dataset.said = said;
  list.classList.toggle('trouble', trouble);
  list.replaceChildren(...lines.map(({ line, text }) => {
    const item = document.createElement('li');
    if (line > 0) {
      const go = document.createElement('button');
      go.type = 'button';
      go.textContent = `Line ${line}`;
      go.setAttribute('aria-label', `Line ${line}: go there`);
      go.addEventListener('click', () => goToLine(line));
      item.append(go, ` ${text}`);
    } else {
      item.textContent = text;
    }
    return item;
  }));
}

function goToLine(line) {
  const text = editor().value;
  let start = 0;
  for (let n = 1; n < line && start >= 0; ++n) start = text.indexOf('\n', start) + 1 || -1;
  if (start < 0) start = text.length;
  const end = text.indexOf('\n', start);
  editor().focus();
  editor().setSelectionRange(start, end < 0 ? text.length : end);
}

function showPicture(svg) {
  const holder = $('ws-picture');
  holder.innerHTML = svg;  // the tool's own SVG, every text of it escaped
}

function counted(n, what) {
  return `${n} ${what}${n === 1 ? '' : 's'}`;
}

async function check() {
  checking = null;
  const text = editor().value;
  const result = await buildText(text, titleOf());
  if (editor().value !== text) return;  // typed on meanwhile: the next check comes
  checked = result;
  checkedText = text;
  editor().setAttribute('aria-invalid', String(!result.ok));
  const notes = result.message.split('\n').filter(Boolean).map((note) => {
    const at = /^(\d+): (.*)$/.exec(note);
    return at ? { line: Number(at[1]), text: at[2] } : { line: 0, text: note };
  });
  // Until the text builds again the picture is of the last text that did, and says so.
  $('ws-picture').classList.toggle('stale', !result.ok);
  if (!result.ok) {
    showMessages([{ line: result.line, text: result.message }], true);
    return;
  }
  showMessages([{ line: 0, text: `The game builds: ${result.text}, a file of ` +
                                 `${counted(result.bytes.length, 'byte')}.` }, ...notes],
               notes.length > 0);
  showPicture(result.picture);
}

function checkSoon() {
  clearTimeout(checking);
  checking = setTimeout(check, CHECK_AFTER_MS);
}

// The check of the text as it stands now, done at once.
async function checkedNow() {
  if (checking || checkedText !== editor().value) {
    clearTimeout(checking);
    await check();
  }
  return checked;
}

function titleOf() {
  return passwordName($('ws-password').value) || 'NEW GAME';
}

function listStarts() {
  const starts = $('ws-start');
  const chosen = starts.value;
  const games = dataDiskFiles().map((file) => file.name);
  starts.replaceChildren(new Option('an empty game', ''),
                         new Option('the built-in game', 'builtin:GAMES'),
                         ...games.map((name) => new Option(`${name} from the data disk`, name)));
  if ([...starts.options].some((option) => option.value === chosen)) starts.value = chosen;
}

async function start() {
  const from = $('ws-start').value;
  if (editor().value !== startedFrom && editor().value.trim() !== '' &&
      !window.confirm('Start again? What you have written here is not kept.')) {
    return;
  }
  let text = '';
  let password = '';
  if (from) {
    const module = program();
    const file = from === 'builtin:GAMES'
      ? readFiles(module, PROGRAM_DISK).find((each) => each.name.toUpperCase() === 'GAMES')
      : gameOnDataDisk(from);
    if (!file) {
      showMessages([{ line: 0, text: 'That game is not there any more.' }], true);
      return;
    }
    const opened = await openFile(file.bytes, file.name);
    if (!opened.ok) {
      showMessages([{ line: 0, text: `${file.name} cannot be opened: ${opened.message}.` }], true);
      return;
    }
    text = opened.text;
    password = from === 'builtin:GAMES' ? '' : file.name;
  }
  editor().value = text;
  editor().setSelectionRange(0, 0);
  editor().scrollTop = 0;
  startedFrom = text;
  $('ws-password').value = password;
  await check();
  editor().focus();
}

async function putOnDataDisk() {
  const name = passwordName($('ws-password').value);
  if (!name || name === 'GAMES') {
    showMessages([{ line: 0, text: name ? 'GAMES is the built-in game\'s name: choose another ' +
                                          'password.'
                                        : 'A password is 1 to 8 letters, digits or spaces.' }],
                 true);
    $('ws-password').focus();
    return;
  }
  const result = await checkedNow();
  if (!result.ok) {
    showMessages([{ line: result.line, text: `Not put on the data disk: ${result.message}` }],
                 true);
    return;
  }
  if (gameOnDataDisk(name) &&
      !window.confirm(`A game ${name} is on the data disk already. Replace it with this one?`)) {
    showMessages([{ line: 0, text: `${name} on the data disk is as it was.` }], false);
    return;
  }
  const why = putGame(name, result.bytes);
  const said = why ? `${name} is not put on the data disk: ${why}.`
                   : `${name} is on the data disk: REMEMBER it with the password ${name.trim()}.`;
  showMessages([{ line: 0, text: said }], Boolean(why));
  tell(said, Boolean(why));
  listStarts();
}

async function downloadFile() {
  const result = await checkedNow();
  if (!result.ok) {
    showMessages([{ line: result.line, text: `No game file to download: ${result.message}` }],
                 true);
    return;
  }
  download(passwordName($('ws-password').value) || 'GAME',
           new Blob([result.bytes], { type: 'application/octet-stream' }));
}

export function openWorkshop() {
  listStarts();
  $('workshop').hidden = false;
  $('make-game').setAttribute('aria-expanded', 'true');
  $('ws-heading').focus();
  if (!checked) check();
}

export function closeWorkshop() {
  $('workshop').hidden = true;
  $('make-game').setAttribute('aria-expanded', 'false');
  focusGame();
}

export function setUpWorkshop() {
  $('make-game').addEventListener('click', () => {
    if ($('workshop').hidden) openWorkshop(); else closeWorkshop();
  });
  $('ws-close').addEventListener('click', closeWorkshop);
  $('ws-start-button').addEventListener('click', start);
  editor().addEventListener('input', checkSoon);
  $('ws-password').addEventListener('input', checkSoon);
  $('ws-put').addEventListener('click', putOnDataDisk);
  $('ws-download-text').addEventListener('click', () => {
    download(`${(passwordName($('ws-password').value) || 'GAME').trim()}.txt`,
             new Blob([editor().value], { type: 'text/plain' }));
  });
  $('ws-download-file').addEventListener('click', downloadFile);
  $('workshop').addEventListener('keydown', (e) => {
    if (e.key === 'Escape') closeWorkshop();
  });
}
