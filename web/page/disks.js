// Drive A. Both disks are the program's own memory disks; the data disk's files are copied
// to the browser's storage after every change, so that they are there after a reload and a
// restart of the browser. The person exports them (one, or all as a zip) and imports
// knowledge files onto the data disk.
import { DRIVE_ACTION, deliver } from './keys.js';
import { importFile, importName, program, putFile, readFiles } from './program.js';
import { startSound } from './sound.js';
import { $, focusGame, state, tell } from './state.js';
import { readStorage, startFrom, storeFiles, storedTime } from './storage.js';
import { zipFiles } from './zip.js';

const DISK_NAMES = ['Zorvane disk', 'data disk'];
const DATA_DISK = 1;

const diskButtons = () => [...document.querySelectorAll('[data-disk]')];

// The program starts at once; the data disk's files come from the browser's storage
// meanwhile, and the disk goes into the drive only once they are there.
let dataDiskLoaded = false;
let dataDiskAsked = false;
let storageWorks = true;
let saving = false;
let saveAgain = false;
let savedWaiters = [];
let askedToKeep = false;

// The disk in the drive (its index, -1 for none), as the program says.
export function showDrive(disk) {
  state.drive = disk;
  $('drive').textContent = `Drive A: ${disk < 0 ? 'empty' : DISK_NAMES[disk]}`;
  for (const button of diskButtons()) {
    button.setAttribute('aria-pressed', String(Number(button.dataset.disk) === disk));
  }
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

function saveDataDisk() {
  // Before the stored files are loaded, saving would write an empty disk over them.
  if (!program() || !storageWorks || !dataDiskLoaded) return;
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
  let error = null;
  try {
    await storeFiles(dataDiskFiles());
  } catch (failure) {
    error = failure;
  }
  saving = false;
  if (saveAgain) {
    saveAgain = false;
    saveDataDisk();
    return;
  }
  state.dataDisk = error ? 'unsaved' : 'saved';
  listSaves();
  if (error) tell('The data disk could not be saved in this browser.', true);
  if (!error && !askedToKeep && navigator.storage && navigator.storage.persist) {
    askedToKeep = true;
    navigator.storage.persist();
  }
  const waiters = savedWaiters;
  savedWaiters = [];
  for (const resolve of waiters) resolve();
}

// Once the data disk is in the browser's storage.
export function whenSaved() {
  return saving ? new Promise((resolve) => savedWaiters.push(resolve)) : Promise.resolve();
}

// The program tells of every change it makes to a disk's files, each block of a save
// included: the copies coalesce, and run once the program pauses.
export function diskChanged(disk) {
  if (disk === DATA_DISK) saveDataDisk();
}

// A new run of the program: the drive's buttons work, and the data disk is not loaded yet.
// Returns the reading of the browser's storage, to hand to `loadDataDisk`.
export function startDisks() {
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
  try {
    files = await fromStorage;
    storageWorks = true;
  } catch (error) {
    files = new Map();
    storageWorks = false;
  }
  if (module !== program()) return;  // started again meanwhile
  startFrom(files);
  for (const [name, file] of files) putFile(module, DATA_DISK, name, file.bytes);
  dataDiskLoaded = true;
  state.dataDisk = storageWorks ? 'saved' : 'unsaved';
  if (!storageWorks) {
    tell('This browser keeps no data disk here: saved games last until the page is closed.',
         true);
  }
  listSaves();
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
  const why = importFile(module, DATA_DISK, name, bytes);
  if (why) return why;
  saveDataDisk();
  listSaves();
  return null;
}

// Files the person puts onto the data disk, as the program's rules take them.
export async function importFiles(files) {
  const module = program();
  if (!module || !dataDiskLoaded) {
    tell('The data disk is not ready yet: try again in a moment.', true);
    return;
  }
  const said = [];
  let trouble = false;
  for (const file of files) {
    const why = importFile(module, DATA_DISK, file.name, new Uint8Array(await file.arrayBuffer()));
    if (why) {
      said.push(`${file.name} is not put on the data disk: ${why}.`);
      trouble = true;
      continue;
    }
    const name = importName(module, file.name);
    said.push(`${name} is on the data disk: REMEMBER it with the password ${name.trim()}.`);
  }
  tell(said.join(' '), trouble);
  saveDataDisk();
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

  // Leaving while the data disk is being stored could lose the last save.
  window.addEventListener('beforeunload', (e) => {
    if (saving) e.preventDefault();
  });

  $('export-one').addEventListener('click', () => {
    const file = dataDiskFiles().find((each) => each.name === $('saves').value);
    if (!file) return;
    const { name } = file;
    download(name, new Blob([file.bytes], { type: 'application/octet-stream' }));
    tell(`${name} is downloaded: put it on a data disk and REMEMBER it with its name.`);
    focusGame();
  });

  $('export-all').addEventListener('click', () => {
    const files = dataDiskFiles();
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
