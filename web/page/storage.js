// The data disk in the browser's storage (IndexedDB): a database of this name, one record a
// file keyed by its path in the folder (the layout of the page's earlier editions, whose
// saved games thus stay).

const DATA_DISK = '/disks/data';
const STORE = 'FILE_DATA';
const STORE_VERSION = 21;
const FILE_MODE = 0o100666;  // what a record says of its file: a plain file

// The database, opened once for the page (again after a failure).
let storage = null;
// What it holds as far as this tab knows: each file's bytes and the time they were stored.
let stored = new Map();
const filePath = (name) => `${DATA_DISK}/${name}`;
// The tabs of this page in one browser tell each other of the files they stored.
const CHANNEL = 'quizzatron-data-disk';
const channel = window.BroadcastChannel ? new BroadcastChannel(CHANNEL) : null;

export function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) {
    if (a[i] !== b[i]) return false;
  }
  return true;
}

// When `bytes` were stored as the file `name`: `now` if they are not stored yet.
export function storedTime(name, bytes, now) {
  const before = stored.get(name);
  return before && sameBytes(before.bytes, bytes) ? before.time : now;
}

function openStorage() {
  return new Promise((resolve, reject) => {
    if (!window.indexedDB) throw new Error('no IndexedDB');
    const request = indexedDB.open(DATA_DISK, STORE_VERSION);
    request.onupgradeneeded = () => {
      const db = request.result;
      const store = db.objectStoreNames.contains(STORE)
        ? request.transaction.objectStore(STORE)
        : db.createObjectStore(STORE);
      if (!store.indexNames.contains('timestamp')) {
        store.createIndex('timestamp', 'timestamp', { unique: false });
      }
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function database() {
  if (!storage) {
    storage = openStorage();
    storage.catch(() => {
      storage = null;  // tried again next time
    });
  }
  return storage;
}

function finished(transaction) {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error);
  });
}

// The stored files by name, each {bytes, time}.
export async function readStorage() {
  const db = await database();
  const files = new Map();
  const transaction = db.transaction([STORE], 'readonly');
  const cursor = transaction.objectStore(STORE).openCursor();
  cursor.onsuccess = () => {
    const at = cursor.result;
    if (!at) return;
    const name = String(at.key).slice(DATA_DISK.length + 1);
    const record = at.value;
    // The folder's own record and anything below a folder are no files of the disk.
    if (String(at.key) === filePath(name) && name && !name.includes('/') &&
        record && record.contents) {
      const time = record.timestamp instanceof Date ? record.timestamp.getTime() : Date.now();
      files.set(name, { bytes: new Uint8Array(record.contents), time });
    }
    at.continue();
  };
  await finished(transaction);
  return files;
}

// What the store holds, as last read.
export function startFrom(files) {
  stored = files;
}

// Stores the files the player changed, `changes` by name: the bytes, or null for a file no
// longer there. Each is written whatever the store holds now, as another tab may have
// stored the file since; the other tabs are told.
export async function storeChanges(changes) {
  const db = await database();
  const transaction = db.transaction([STORE], 'readwrite');
  const store = transaction.objectStore(STORE);
  const time = Date.now();
  for (const [name, bytes] of changes) {
    if (bytes) {
      store.put({ timestamp: new Date(time), mode: FILE_MODE, contents: bytes }, filePath(name));
    } else {
      store.delete(filePath(name));
    }
  }
  await finished(transaction);
  for (const [name, bytes] of changes) {
    if (bytes) {
      stored.set(name, { bytes, time });
    } else {
      stored.delete(name);
    }
  }
  if (channel) channel.postMessage({ names: [...changes.keys()] });
}

// `listener` runs when another tab has stored files.
export function onStoredElsewhere(listener) {
  if (channel) channel.addEventListener('message', () => listener());
}
