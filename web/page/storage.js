// The data disk in the browser's storage (IndexedDB): a database of this name, one record a
// file keyed by its path in the folder (the layout of the page's earlier editions, whose
// saved games thus stay).

const DATA_DISK = '/disks/data';
const STORE = 'FILE_DATA';
const STORE_VERSION = 21;
const FILE_MODE = 0o100666;  // what a record says of its file: a plain file

// The database, opened once for the page.
let storage = null;
// What it holds: each file's bytes and the time they were stored, by name.
let stored = new Map();
const filePath = (name) => `${DATA_DISK}/${name}`;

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

function finished(transaction) {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error);
  });
}

// The stored files by name, each {bytes, time}.
export async function readStorage() {
  storage = storage || openStorage();
  const db = await storage;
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

// What the program's disk starts from: the files read, or none where storage failed.
export function startFrom(files) {
  stored = files;
}

// Stores the files that changed since the last time and forgets the ones no longer there.
export async function storeFiles(files) {
  const db = await storage;
  const transaction = db.transaction([STORE], 'readwrite');
  const store = transaction.objectStore(STORE);
  const now = new Map();
  for (const file of files) {
    const before = stored.get(file.name);
    if (before && sameBytes(before.bytes, file.bytes)) {
      now.set(file.name, before);
      continue;
    }
    const kept = { bytes: file.bytes, time: file.time };
    store.put({ timestamp: new Date(kept.time), mode: FILE_MODE, contents: kept.bytes },
              filePath(file.name));
    now.set(file.name, kept);
  }
  for (const name of stored.keys()) {
    if (!now.has(name)) store.delete(filePath(name));
  }
  await finished(transaction);
  stored = now;
}
