// Drive A. Both disks are the program's own memory disks; the data disk's files are copied
// to the browser's storage after every change, so that they are there after a reload and a
// restart of the browser. The person exports them (one, or all as a zip) and imports
// knowledge files onto the data disk.
import { DRIVE_ACTION, deliver } from './keys.js';
import { diskSize, eraseFile, importFile, importName, program, putFile, readFiles,
         takeChanges } from './program.js';
import { startSound } from './sound.js';
import { $, focusGame, state, tell } from './state.js';
import { onStoredElsewhere, readStorage, startFrom, storeChanges, storedTime } from './storage.js';

const DISK_NAMES = ['Zorvane disk', 'data disk'];
const DATA_DISK = 1;

const diskButtons = () => [...document.querySelectorAll('[data-disk]')];

// The program starts at once; the data disk's files come from the browser's storage
// meanwhile, and the disk goes into the drive only once they are there.
let dataDiskLoaded = false;
let dataDiskAsked = false;
let saving = false;
let saveAgain = false;
let savedWaiters = [];
let askedToKeep = false;
let storeFailed = false;
// The files the player changed that are not stored yet: name -> the count of the change.
const unsaved = new Map();
let changeCount = 0;
const markUnsaved = (name) => unsaved.set(name, ++changeCount);
// Files of a run that ended before they were stored, for the next run: name -> bytes or null.
let carried = new Map();
// Another tab stored files that this tab's disk does not have yet.
let behind = false;

// The disk in the drive (its index, -1 for none), as the program says.
export function showDrive(disk) {
  state.drive = disk;
  $('drive').textContent = `Drive A: ${disk < 0 ? 'empty' : DISK_NAMES[disk]}`;
  for (const button of diskButtons()) {
    button.setAttribute('aria-pressed', String(Number(button.dataset.disk) === disk));
  }
  if (disk !== DATA_DISK) catchUp();
}

function insertDisk(disk) {
  if (disk === DATA_DISK && !dataDiskLoaded) {
    dataDiskAsked = true;
    return;
  }
  deliver(DRIVE_ACTION + 1 + disk, performance.now(), false);
}

// The data disk's files as the program has them, by name, each with the time it was
// stored (now, for a change not stored yet).
export function dataDiskFiles() {
  const module = program();
  if (!module || !dataDiskLoaded) return [];
  const now = Date.now();
  return readFiles(module, DATA_DISK).map(({ name, bytes }) =>
    ({ name, bytes, time: storedTime(name, bytes, now) }));
}

function takeUnsaved(module) {
  for (const name of takeChanges(module, DATA_DISK)) markUnsaved(name);
}

function saveDataDisk() {
  // Before the stored files are loaded, the disk is not in the drive and has no changes.
  if (!program() || !dataDiskLoaded) return;
  if (saving) {
    saveAgain = true;
    return;
  }
  saving = true;
  state.dataDisk = 'saving';
  // The copy is taken once the program pauses, so that a save's blocks make one copy.
  setTimeout(storeDataDisk);
}

async function storeDataDisk() {
  const module = program();
  takeUnsaved(module);
  const onDisk = new Map(readFiles(module, DATA_DISK).map(({ name, bytes }) => [name, bytes]));
  const taken = new Map(unsaved);
  const changes = new Map([...taken.keys()].map((name) => [name, onDisk.get(name) || null]));
  let error = null;
  try {
    if (changes.size) await storeChanges(changes);
    // A file changed again meanwhile is stored next time.
    for (const [name, count] of taken) {
      if (unsaved.get(name) === count) unsaved.delete(name);
    }
  } catch (failure) {
    error = failure;
  }
  saving = false;
  if (saveAgain && !error) {
    saveAgain = false;
    saveDataDisk();
    return;
  }
  saveAgain = false;
  state.dataDisk = unsaved.size ? 'unsaved' : 'saved';
  $('save-again').hidden = !error;
  if (error) {
    tell(`The data disk could not be saved in this browser (${error.name || error}). ` +
         'It is tried again at the next change and by Save again; ' +
         'closing the page now loses what is not saved.', true);
  } else if (storeFailed) {
    tell('The data disk is saved in this browser again.');
  }
  storeFailed = Boolean(error);
  listSaves();
  if (!error && !askedToKeep && navigator.storage && navigator.storage.persist) {
    askedToKeep = true;
    navigator.storage.persist();
  }
  const waiters = savedWaiters;
  savedWaiters = [];
  for (const resolve of waiters) resolve();
  if (!error) catchUp();
}

// Once the data disk is in the browser's storage, or its storing failed.
export function whenSaved() {
  return saving ? new Promise((resolve) => savedWaiters.push(resolve)) : Promise.resolve();
}

// The program tells of every change it makes to a disk's files, each block of a save
// included: the copies coalesce, and run once the program pauses.
export function diskChanged(disk) {
  if (disk === DATA_DISK) saveDataDisk();
}

// Brings the data disk up to what other tabs stored, while it is out of the drive (a disk
// in use changes only by its own program); the files of this tab's player not stored yet stay.
async function catchUp() {
  if (!behind || !dataDiskLoaded || saving || state.drive === DATA_DISK) return;
  behind = false;
  const module = program();
  let files;
  try {
    files = await readStorage();
  } catch (error) {
    return;  // the next save tells
  }
  if (module !== program() || saving || state.drive === DATA_DISK) {
    behind = true;
    return;
  }
  takeUnsaved(module);
  for (const { name, bytes } of readFiles(module, DATA_DISK)) {
    if (!files.has(name) && !unsaved.has(name)) eraseFile(module, DATA_DISK, name);
  }
  for (const [name, file] of files) {
    if (!unsaved.has(name)) putFile(module, DATA_DISK, name, file.bytes);
  }
  startFrom(files);
  listSaves();
}

// A new run of the program: the drive's buttons work, and the data disk is not loaded yet.
// What the last run changed and could not store goes onto the new run's disk.
// Returns the reading of the browser's storage, to hand to `loadDataDisk`.
export function startDisks() {
  const before = program();
  if (before && dataDiskLoaded) {
    takeUnsaved(before);
    const onDisk = new Map(readFiles(before, DATA_DISK).map(({ name, bytes }) => [name, bytes]));
    carried = new Map([...unsaved.keys()].map((name) => [name, onDisk.get(name) || null]));
  }
  dataDiskLoaded = false;
  dataDiskAsked = false;
  for (const button of diskButtons()) button.disabled = false;
  const fromStorage = readStorage();
  fromStorage.catch(() => {});  // told once the program runs
  return fromStorage;
}

export function endDisks() {
  for (const button of diskButtons()) button.disabled = true;
}

export async function loadDataDisk(module, fromStorage) {
  let files;
  let storageWorks = true;
  try {
    files = await fromStorage;
  } catch (error) {
    files = new Map();
    storageWorks = false;
  }
  if (module !== program()) return;  // started again meanwhile
  startFrom(files);
  behind = false;
  for (const [name, file] of files) putFile(module, DATA_DISK, name, file.bytes);
  for (const [name, bytes] of carried) {
    if (bytes) {
      putFile(module, DATA_DISK, name, bytes);
    } else {
      eraseFile(module, DATA_DISK, name);
    }
  }
  carried = new Map();
  takeChanges(module, DATA_DISK);  // none of the program's
  dataDiskLoaded = true;
  state.dataDisk = storageWorks && !unsaved.size ? 'saved' : 'unsaved';
  if (!storageWorks) {
    tell('This browser keeps no data disk here: saved games last until the page is closed.',
         true);
  }
  listSaves();
  if (unsaved.size) saveDataDisk();
  if (dataDiskAsked) {
    dataDiskAsked = false;
    insertDisk(DATA_DISK);
  }
}

function listSaves() {
  const savesList = $('saves');
  const names = dataDiskFiles().map((file) => file.name);
  const chosen = savesList.value;
  savesList.replaceChildren(...names.map((name) => new Option(name, name)));
  if (names.includes(chosen)) savesList.value = chosen;
  if (!names.length) savesList.append(new Option('(no saved games)', ''));
  $('export-one').disabled = !names.length;
  $('export-all').disabled = !names.length;
  $('share').disabled = !names.length;
}

export function download(name, blob) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// The data disk's file that the password `name` opens, or null.
export function gameOnDataDisk(name) {
  const module = program();
  return dataDiskFiles().find((file) => importName(module, file.name) === name) || null;
}

// Once the data disk's files are in the program's memory disk.
export async function whenDataDiskLoaded() {
  while (!dataDiskLoaded || !program()) await new Promise((resolve) => setTimeout(resolve, 50));
}

// Puts a game's file on the data disk as `name` (a password) by the program's rules, in
// place of the file that name opens: null when it is there, else why not (and the disk is
// as it was).
export function putGame(name, bytes) {
  const module = program();
  if (!module || !dataDiskLoaded) return 'the data disk is not ready yet: try again in a moment';
  const why = importOnto(module, name, bytes);
  if (why) return why;
  saveDataDisk();
  listSaves();
  return null;
}

// Puts a file onto the data disk by the program's rules (importFile): null when it is there,
// else why not. It and the files it replaced are the player's changes, to store.
function importOnto(module, fileName, bytes) {
  const before = readFiles(module, DATA_DISK).map((each) => each.name);
  const why = importFile(module, DATA_DISK, fileName, bytes);
  if (why) return why;
  const name = importName(module, fileName);
  for (const other of before) {
    if (importName(module, other) === name) markUnsaved(other);
  }
  markUnsaved(name);
  return null;
}

// What the import of a file of this name says: the password as the player types it, in
// quotes when it begins with blanks, which are easily missed.
function importedAs(name) {
  const blanks = name.length - name.trimStart().length;
  const shown = blanks ? `"${name}"` : name;
  const typed = blanks ? `, typed with ${blanks === 1 ? 'a blank' : `${blanks} blanks`} first` : '';
  return `${shown} is on the data disk: REMEMBER it with the password ${shown}${typed}`;
}

// Beyond this many files, the status line sums up what the import did.
const FILES_TOLD_ONE_BY_ONE = 3;

function importSummary(put, refused) {
  const count = put.length + refused.length;
  const shown = put.slice(0, FILES_TOLD_ONE_BY_ONE).join(', ');
  const more = put.length > FILES_TOLD_ONE_BY_ONE
    ? ` and ${put.length - FILES_TOLD_ONE_BY_ONE} more` : '';
  let text = `Of ${count} files, ${put.length} ${put.length === 1 ? 'is' : 'are'} on the ` +
             `data disk${put.length ? ` (${shown}${more})` : ''}`;
  if (refused.length) {
    const reasons = new Map();
    for (const { why } of refused) reasons.set(why, (reasons.get(why) || 0) + 1);
    text += `; ${refused.length} ${refused.length === 1 ? 'is' : 'are'} not put on it: ` +
            [...reasons].map(([why, times]) => `${times} as ${why}`).join('; ');
  }
  return `${text}.`;
}

// Files the person puts onto the data disk, as the program's rules take them. A file larger
// than the whole disk is refused by its size, before any of it is read.
export async function importFiles(files) {
  const module = program();
  if (!module || !dataDiskLoaded) {
    tell('The data disk is not ready yet: try again in a moment.', true);
    return;
  }
  const put = [];
  const refused = [];
  const said = [];
  const room = diskSize(module, DATA_DISK);
  for (const file of files) {
    let why = null;
    if (room >= 0 && file.size > room) {
      why = `it is ${file.size} bytes, and the whole data disk holds ${room}`;
    } else {
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (module !== program()) return;  // started again meanwhile
      why = importOnto(module, file.name, bytes);
      if (!why) {
        const name = importName(module, file.name);
        put.push(name);
        said.push(`${importedAs(name)}.`);
      }
    }
    if (why) {
      refused.push({ name: file.name, why });
      said.push(`${file.name} is not put on the data disk: ${why}.`);
    }
  }
  tell(files.length > FILES_TOLD_ONE_BY_ONE ? importSummary(put, refused) : said.join(' '),
       refused.length > 0);
  if (put.length) saveDataDisk();
  listSaves();
}

export function setUpDisks() {
  for (const button of diskButtons()) {
    button.addEventListener('click', () => {
      startSound();
      insertDisk(Number(button.dataset.disk));
      focusGame();
    });
  }

  // Leaving before the data disk is stored loses what is not.
  window.addEventListener('beforeunload', (e) => {
    if (saving || unsaved.size) {
      e.preventDefault();
      e.returnValue = '';
    }
  });
  $('save-again').addEventListener('click', () => {
    saveDataDisk();
    focusGame();
  });
  onStoredElsewhere(() => {
    behind = true;
    catchUp();
  });

  $('export-one').addEventListener('click', () => {
    const file = dataDiskFiles().find((each) => each.name === $('saves').value);
    if (!file) return;
    const { name } = file;
    download(name, new Blob([file.bytes], { type: 'application/octet-stream' }));
    tell(`${name} is downloaded: put it on a data disk and REMEMBER it with its name.`);
    focusGame();
  });

  $('export-all').addEventListener('click', async () => {
    const files = dataDiskFiles();
    let zipFiles;
    try {
      ({ zipFiles } = await import('./zip.js'));  // loaded at the first export, not at open
    } catch (error) {
      tell(`The data disk cannot be downloaded: ${error.message}.`, true);
      return;
    }
    download('quizzatron-data-disk.zip', new Blob([zipFiles(files)], { type: 'application/zip' }));
    tell(`The data disk is downloaded: ${files.length} file${files.length === 1 ? '' : 's'}.`);
    focusGame();
  });

  // The file chooser gives the keys back to the game, whether files were chosen or not.
  const importInput = $('import');
  $('import-button').addEventListener('click', () => {
    importInput.click();
    focusGame();
  });
  importInput.addEventListener('change', () => {
    importFiles([...importInput.files]);
    importInput.value = '';
    focusGame();
  });
  importInput.addEventListener('cancel', focusGame);
}
