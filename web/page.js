// The page around THE QUIZZATRON's browser edition: the screen, the keys, the speaker, drive
// A and the data disk kept in the browser's storage. The program (quizzatron.js and .wasm)
// calls the `page` object below while it runs; everything else here answers the person.
'use strict';

(() => {
  const WIDTH = 320;
  const HEIGHT = 200;
  const DISK_NAMES = ['program disk', 'data disk'];
  // The browser's storage keeps the data disk as a database of this name, one record a file
  // keyed by its path in the folder (the layout of the page's earlier editions, whose saved
  // games thus stay).
  const DATA_DISK = '/disks/data';
  const STORE = 'FILE_DATA';
  const STORE_VERSION = 21;
  const FILE_MODE = 0o100666;  // what a record says of its file: a plain file
  const DATA_DISK_INDEX = 1;
  const FLOPPY_BYTES = 368640;  // the data disk is a 360 KB floppy, as the program sees it
  const SAMPLE_RATE = 44100;
  // The sound runs this far behind the program, room for a late wake-up between two bursts.
  const SOUND_LEAD = 0.04;
  // After this long without a burst the sound device is let go, so an idle page costs nothing.
  const SUSPEND_AFTER_MS = 1000;
  const DRIVE_ACTION = 0x10000;
  const NO_EVENT = -1;

  const $ = (id) => document.getElementById(id);
  const app = $('app');
  const stage = $('stage');
  const canvas = $('screen');
  const statusLine = $('status');
  const driveLabel = $('drive');
  const diskButtons = [...document.querySelectorAll('[data-disk]')];
  const savesList = $('saves');
  const importInput = $('import');
  const typing = $('typing');
  const muteButton = $('mute');
  const endedPanel = $('ended');

  // What tests and benchmarks read: how far the program is, and the figures of this load.
  const state = {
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
  window.quizzatronPage = state;

  let ended = false;

  function tell(text, trouble = false) {
    statusLine.textContent = text;
    statusLine.classList.toggle('trouble', trouble);
  }

  // ---------------------------------------------------------------------------------------
  // The screen: the 320 x 200 frame at 4:3, as large as the stage allows, scaled by whole
  // blocks first and only the remainder filtered, so that every frame pixel stays sharp.

  const frame = document.createElement('canvas');
  frame.width = WIDTH;
  frame.height = HEIGHT;
  const frameContext = frame.getContext('2d');
  const frameImage = frameContext.createImageData(WIDTH, HEIGHT);
  const blocks = document.createElement('canvas');
  const blocksContext = blocks.getContext('2d');
  const screen = canvas.getContext('2d', { alpha: false });
  let hasFrame = false;
  let painting = 0;  // a paint asked for at the next display frame

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const room = stage.getBoundingClientRect();
    const roomWidth = Math.max(1, Math.floor(room.width * ratio));
    const roomHeight = Math.max(1, Math.floor(room.height * ratio));
    let width = Math.min(roomWidth, Math.floor(roomHeight * 4 / 3));
    let height = Math.round(width * 3 / 4);
    if (height > roomHeight) {
      height = roomHeight;
      width = Math.round(height * 4 / 3);
    }
    width = Math.max(1, width);
    height = Math.max(1, height);
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    canvas.style.width = `${width / ratio}px`;
    canvas.style.height = `${height / ratio}px`;
    blocks.width = WIDTH * Math.max(1, Math.floor(width / WIDTH));
    blocks.height = HEIGHT * Math.max(1, Math.floor(height / HEIGHT));
    paint();
  }

  function paint() {
    if (!hasFrame) {
      screen.fillStyle = '#000';
      screen.fillRect(0, 0, canvas.width, canvas.height);
      return;
    }
    blocksContext.imageSmoothingEnabled = false;
    blocksContext.drawImage(frame, 0, 0, blocks.width, blocks.height);
    screen.imageSmoothingEnabled = true;
    screen.imageSmoothingQuality = 'low';  // bilinear
    screen.drawImage(blocks, 0, 0, canvas.width, canvas.height);
  }

  new ResizeObserver(layout).observe(stage);
  window.addEventListener('resize', layout);

  // ---------------------------------------------------------------------------------------
  // Keys. The program takes a key only when it waits for one: keys pressed while it is busy
  // are typed ahead and discarded by the program, as on the PC. A key press reaches this
  // page only once the program pauses, so its time tells whether the program had already
  // looked for keys typed ahead when it was pressed. Pasted text is typed one key at each
  // wait, so none of it is lost.

  const events = [];      // keys and drive actions in the order they came
  const typedText = [];   // the keys of pasted or dropped text
  let waiting = null;     // resolves the program's wait
  let lastLook = -Infinity;  // when the program last looked for keys typed ahead

  function resolveWait(value, time) {
    if (value < DRIVE_ACTION) state.keyTime = time;
    const resolve = waiting;
    waiting = null;
    state.waiting = false;
    resolve(value);
  }

  function deliver(value, time, isKey) {
    if (ended) return;
    if (isKey && time < lastLook) return;
    if (waiting) {
      resolveWait(value, time);
    } else {
      events.push({ value, time, isKey });
    }
  }

  // Extended keys: code 0 and the PC scan code.
  const EXTENDED = {
    F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
    Home: 71, ArrowUp: 72, PageUp: 73, ArrowLeft: 75, ArrowRight: 77, End: 79, ArrowDown: 80,
    PageDown: 81, Insert: 82, Delete: 83,
  };
  const NAMED = { Enter: 13, Escape: 27, Backspace: 8 };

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

  function ownsKeys(target) {
    // The saved-games list and a button reached with Tab keep their own keys.
    return target === savesList || target === importInput ||
           (target instanceof HTMLButtonElement);
  }

  document.addEventListener('keydown', (e) => {
    startSound();
    if (ownsKeys(e.target) && (e.target === savesList || e.key === 'Enter' || e.key === ' ' ||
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

  function typeText(text) {
    for (const character of text.replace(/\r\n?/g, '\n')) {
      const codePoint = character.codePointAt(0);
      if (character === '\n') {
        typedText.push(13);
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

  document.addEventListener('paste', (e) => {
    if (e.target === savesList) return;
    e.preventDefault();
    typeText(e.clipboardData.getData('text/plain'));
  });

  stage.addEventListener('dragover', (e) => e.preventDefault());
  stage.addEventListener('drop', (e) => {
    e.preventDefault();
    if (e.dataTransfer.files.length) {
      importFiles([...e.dataTransfer.files]);
    } else {
      typeText(e.dataTransfer.getData('text/plain'));
    }
  });

  // A phone or tablet types into a field: what appears in it becomes keys. One character
  // always stays in it, so that the system keyboard's backspace has something to delete.
  const KEEP = '\u00a0';
  function resetTyping() {
    typing.value = KEEP;
    typing.setSelectionRange(1, 1);
  }
  function takeTyping() {
    const text = typing.value;
    resetTyping();
    if (!text.startsWith(KEEP)) {
      deliver(8, performance.now(), true);
      return;
    }
    const typed = [...text.slice(KEEP.length)];
    if (typed.length === 1) {
      const character = typed[0];
      deliver(character === '\n' ? 13 : codeOfCharacter(character.codePointAt(0)),
              performance.now(), true);
    } else {
      typeText(typed.join(''));  // a whole word at once, as from a suggestion: like a paste
    }
  }
  typing.addEventListener('input', (e) => {
    if (!e.isComposing) takeTyping();
  });
  typing.addEventListener('compositionend', takeTyping);
  $('keyboard').addEventListener('click', () => {
    startSound();
    resetTyping();
    typing.focus();
    tell('The keyboard types into the game.');
  });

  // ---------------------------------------------------------------------------------------
  // The speaker through Web Audio. The program hands over each burst's samples and sleeps
  // for its length; the bursts of one run of sound are queued end to end on the audio
  // clock, a little behind the program. The audio context starts with the first key (as
  // browsers allow) and is suspended after a second of silence.

  let audio = null;
  let volume = null;
  let muted = false;  // the person's choice is read once the program has started
  let soundStart = 0;     // audio time of the current run's first sample
  let soundSamples = 0;   // samples queued in the current run
  let suspendTimer = 0;

  function startSound() {
    if (audio || muted) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      audio = new Context({ sampleRate: SAMPLE_RATE, latencyHint: 'interactive' });
    } catch (error) {
      audio = new Context();
    }
    volume = audio.createGain();
    volume.connect(audio.destination);
    audio.onstatechange = () => {
      state.sound = audio.state;
    };
  }

  function queueSound(samples, restart) {
    ++state.tones;
    state.toneSeconds += samples.length / SAMPLE_RATE;
    if (!audio || muted) return;
    if (audio.state !== 'running') {
      audio.resume();
      restart = true;
    }
    const now = audio.currentTime;
    const end = soundStart + soundSamples / SAMPLE_RATE;
    if (restart || end < now) {
      soundStart = now + SOUND_LEAD;
      soundSamples = 0;
    }
    const buffer = audio.createBuffer(1, samples.length, SAMPLE_RATE);
    const channel = buffer.getChannelData(0);
    for (let i = 0; i < samples.length; ++i) channel[i] = samples[i] / 32768;
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(volume);
    source.start(soundStart + soundSamples / SAMPLE_RATE);
    soundSamples += samples.length;
    clearTimeout(suspendTimer);
    const playing = soundStart + soundSamples / SAMPLE_RATE - now;
    suspendTimer = setTimeout(() => audio.suspend(), playing * 1000 + SUSPEND_AFTER_MS);
  }

  function setMuted(on, remember = true) {
    muted = on;
    if (remember) localStorage.setItem('quizzatron.muted', on ? 'yes' : 'no');
    muteButton.setAttribute('aria-pressed', String(on));
    muteButton.textContent = on ? 'Sound off' : 'Mute';
    if (on && audio) audio.suspend();
    // A sound device may start only at the person's action.
    if (!on && remember) startSound();
  }
  muteButton.addEventListener('click', () => setMuted(!muted));

  // ---------------------------------------------------------------------------------------
  // Drive A. Both disks are the program's own memory disks; the data disk's files are copied
  // to the browser's storage (IndexedDB) after every change, so that they are there after a
  // reload and a restart of the browser.

  function showDrive(disk) {
    state.drive = disk;
    driveLabel.textContent = `Drive A: ${disk < 0 ? 'empty' : DISK_NAMES[disk]}`;
    for (const button of diskButtons) {
      button.setAttribute('aria-pressed', String(Number(button.dataset.disk) === disk));
    }
  }

  function insertDisk(disk) {
    if (disk === DATA_DISK_INDEX && !dataDiskLoaded) {
      dataDiskAsked = true;
      return;
    }
    deliver(DRIVE_ACTION + 1 + disk, performance.now(), false);
  }

  for (const button of diskButtons) {
    button.addEventListener('click', () => {
      startSound();
      insertDisk(Number(button.dataset.disk));
      canvas.focus();
    });
  }

  let saving = false;
  let saveAgain = false;
  let savedWaiters = [];
  let storageWorks = true;
  let askedToKeep = false;

  function saveDataDisk() {
    // Before the stored files are loaded, saving would write an empty disk over them.
    if (!currentModule || !storageWorks || !dataDiskLoaded) return;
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

  // Leaving while the data disk is being stored could lose the last save.
  window.addEventListener('beforeunload', (e) => {
    if (saving) e.preventDefault();
  });

  function whenSaved() {
    return saving ? new Promise((resolve) => savedWaiters.push(resolve)) : Promise.resolve();
  }

  // The program tells of every change it makes to a disk's files, each block of a save
  // included: the copies coalesce, and run once the program pauses.
  function diskChanged(disk) {
    if (disk === DATA_DISK_INDEX) saveDataDisk();
  }

  // The browser's storage, opened once for the page.
  let storage = null;
  // What it holds: each file's bytes and the time they were stored, by name.
  let stored = new Map();
  const filePath = (name) => `${DATA_DISK}/${name}`;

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

  async function readStorage() {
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

  // Stores the files that changed since the last time and forgets the ones no longer there.
  async function storeFiles(files) {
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

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) {
      if (a[i] !== b[i]) return false;
    }
    return true;
  }

  // Calls `use` with the program's copy of `bytes`.
  function withBytes(module, bytes, use) {
    const at = module._malloc(Math.max(1, bytes.length));
    module.HEAPU8.set(bytes, at);
    try {
      return use(at);
    } finally {
      module._free(at);
    }
  }

  const encoder = new TextEncoder();

  function putFile(module, name, bytes) {
    const encoded = encoder.encode(name);
    withBytes(module, encoded, (namePtr) => withBytes(module, bytes, (bytesPtr) =>
      module._qz_disk_put(DATA_DISK_INDEX, namePtr, encoded.length, bytesPtr, bytes.length)));
  }

  function eraseFile(module, name) {
    const encoded = encoder.encode(name);
    withBytes(module, encoded,
              (namePtr) => module._qz_disk_erase(DATA_DISK_INDEX, namePtr, encoded.length));
  }

  let reading = null;  // the files the program hands over while its disk is read

  // The data disk's files as the program has them, by name, each with the time it was
  // stored (now, for a change not stored yet).
  function dataDiskFiles() {
    if (!currentModule || !dataDiskLoaded) return [];
    reading = [];
    currentModule._qz_disk_read(DATA_DISK_INDEX);
    const files = reading;
    reading = null;
    const now = Date.now();
    return files.map(({ name, bytes }) => {
      const before = stored.get(name);
      return { name, bytes, time: before && sameBytes(before.bytes, bytes) ? before.time : now };
    });
  }

  // The program starts at once; the data disk's files come from the browser's storage
  // meanwhile, and the disk goes into the drive only once they are there.
  let dataDiskLoaded = false;
  let dataDiskAsked = false;

  async function loadDataDisk(module, fromStorage) {
    let files;
    try {
      files = await fromStorage;
      storageWorks = true;
    } catch (error) {
      files = new Map();
      storageWorks = false;
    }
    if (module !== currentModule) return;  // started again meanwhile
    stored = files;
    for (const [name, file] of files) putFile(module, name, file.bytes);
    dataDiskLoaded = true;
    state.dataDisk = storageWorks ? 'saved' : 'unsaved';
    if (!storageWorks) {
      tell('This browser keeps no data disk here: saved games last until the page is closed.',
           true);
    }
    listSaves();
    if (dataDiskAsked) {
      dataDiskAsked = false;
      insertDisk(DATA_DISK_INDEX);
    }
  }

  function listSaves() {
    const names = dataDiskFiles().map((file) => file.name);
    const chosen = savesList.value;
    savesList.replaceChildren(...names.map((name) => new Option(name, name)));
    if (names.includes(chosen)) savesList.value = chosen;
    if (!names.length) savesList.append(new Option('(no saved games)', ''));
    $('export-one').disabled = !names.length;
    $('export-all').disabled = !names.length;
  }

  function download(name, blob) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  $('export-one').addEventListener('click', () => {
    const file = dataDiskFiles().find((each) => each.name === savesList.value);
    if (!file) return;
    const { name } = file;
    download(name, new Blob([file.bytes], { type: 'application/octet-stream' }));
    tell(`${name} is downloaded: put it on a data disk and REMEMBER it with its name.`);
    canvas.focus();
  });

  $('export-all').addEventListener('click', () => {
    const files = dataDiskFiles();
    download('quizzatron-data-disk.zip', zipFiles(files));
    tell(`The data disk is downloaded: ${files.length} file${files.length === 1 ? '' : 's'}.`);
    canvas.focus();
  });

  // A saved game's file is named by its password, as the game types it: at most 8 letters,
  // digits and spaces (capitals; trailing spaces are no part of a DOS name).
  function passwordName(fileName) {
    const name = fileName.toUpperCase().replace(/ +$/, '');
    return /^[A-Z0-9 ]{1,8}$/.test(name) ? name : null;
  }

  function checkKnowledgeFile(bytes) {
    const module = currentModule;
    if (!module || !module._qz_check_knowledge_file) return null;
    const why = withBytes(module, bytes, (at) => module._qz_check_knowledge_file(at, bytes.length));
    return why ? module.UTF8ToString(why) : null;
  }

  async function importFiles(files) {
    if (!currentModule || !dataDiskLoaded) {
      tell('The data disk is not ready yet: try again in a moment.', true);
      return;
    }
    const said = [];
    let trouble = false;
    for (const file of files) {
      const name = passwordName(file.name);
      if (!name) {
        said.push(`${file.name} is not put on the data disk: a game's file is named by its ` +
                  'password, 1 to 8 letters, digits or spaces.');
        trouble = true;
        continue;
      }
      const bytes = new Uint8Array(await file.arrayBuffer());
      const why = checkKnowledgeFile(bytes);
      if (why) {
        said.push(`${file.name} is not put on the data disk: it is not a game (${why}).`);
        trouble = true;
        continue;
      }
      const existing = dataDiskFiles();
      const replaced = existing.filter((other) => other.name.toUpperCase() === name);
      const used = existing.filter((other) => !replaced.includes(other))
        .reduce((sum, other) => sum + other.bytes.length, 0);
      if (used + bytes.length > FLOPPY_BYTES) {
        said.push(`${file.name} is not put on the data disk: the disk is full.`);
        trouble = true;
        continue;
      }
      for (const other of replaced) eraseFile(currentModule, other.name);
      putFile(currentModule, name, bytes);
      said.push(`${name} is on the data disk: REMEMBER it with the password ${name.trim()}.`);
    }
    tell(said.join(' '), trouble);
    saveDataDisk();
    listSaves();
  }

  $('import-button').addEventListener('click', () => importInput.click());
  importInput.addEventListener('change', () => {
    importFiles([...importInput.files]);
    importInput.value = '';
  });

  // The files stored, uncompressed, in a zip archive.
  const CRC_TABLE = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();

  function crc32(bytes) {
    let c = 0xFFFFFFFF;
    for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  }

  function zipFiles(files) {
    const parts = [];
    const directory = [];
    let offset = 0;
    for (const file of files) {
      const name = new TextEncoder().encode(file.name);
      const crc = crc32(file.bytes);
      const when = new Date(file.time);
      const time = (when.getHours() << 11) | (when.getMinutes() << 5) | (when.getSeconds() >> 1);
      const date = ((Math.max(1980, when.getFullYear()) - 1980) << 9) |
                   ((when.getMonth() + 1) << 5) | when.getDate();
      const local = new DataView(new ArrayBuffer(30));
      local.setUint32(0, 0x04034b50, true);
      local.setUint16(4, 20, true);
      local.setUint16(10, time, true);
      local.setUint16(12, date, true);
      local.setUint32(14, crc, true);
      local.setUint32(18, file.bytes.length, true);
      local.setUint32(22, file.bytes.length, true);
      local.setUint16(26, name.length, true);
      parts.push(local, name, file.bytes);
      const entry = new DataView(new ArrayBuffer(46));
      entry.setUint32(0, 0x02014b50, true);
      entry.setUint16(4, 20, true);
      entry.setUint16(6, 20, true);
      entry.setUint16(12, time, true);
      entry.setUint16(14, date, true);
      entry.setUint32(16, crc, true);
      entry.setUint32(20, file.bytes.length, true);
      entry.setUint32(24, file.bytes.length, true);
      entry.setUint16(28, name.length, true);
      entry.setUint32(42, offset, true);
      directory.push(entry, name);
      offset += 30 + name.length + file.bytes.length;
    }
    const directorySize = directory.reduce((sum, part) => sum + part.byteLength, 0);
    const end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, 0x06054b50, true);
    end.setUint16(8, files.length, true);
    end.setUint16(10, files.length, true);
    end.setUint32(12, directorySize, true);
    end.setUint32(16, offset, true);
    return new Blob([...parts, ...directory, end], { type: 'application/zip' });
  }

  // ---------------------------------------------------------------------------------------
  // Full screen, the end of the program and starting again.

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (app.requestFullscreen) {
      app.requestFullscreen().catch(() => tell('This browser does not allow full screen here.'));
    }
    canvas.focus();
  }
  $('fullscreen').addEventListener('click', toggleFullScreen);

  function programEnded(status) {
    ended = true;
    state.ended = status;
    if (waiting) resolveWait(NO_EVENT, performance.now());
    for (const button of diskButtons) button.disabled = true;
    $('ended-text').textContent = status === 0
      ? 'THE QUIZZATRON has ended.'
      : `THE QUIZZATRON has stopped (status ${status}).`;
    endedPanel.hidden = false;
    $('restart').focus();
  }

  let currentModule = null;

  async function start() {
    ended = false;
    state.ended = null;
    dataDiskLoaded = false;
    dataDiskAsked = false;
    events.length = 0;
    typedText.length = 0;
    lastLook = -Infinity;
    endedPanel.hidden = true;
    for (const button of diskButtons) button.disabled = false;
    canvas.focus();
    if (!window.WebAssembly || !window.createQuizzatron) {
      tell('This browser cannot run the game: it needs WebAssembly.', true);
      return;
    }
    const fromStorage = readStorage();
    fromStorage.catch(() => {});  // told once the program runs
    currentModule = await window.createQuizzatron({
      page,
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
      onAbort: (what) => tell(`The game stopped with an internal error: ${what}`, true),
    });
    loadDataDisk(currentModule, fromStorage);
  }

  $('restart').addEventListener('click', async () => {
    await whenSaved();
    start();
  });

  // What the program calls (pc/hosts/browser/page.cpp).
  const page = {
    drawFrame(rgba) {
      frameImage.data.set(rgba);
      frameContext.putImageData(frameImage, 0, 0);
      hasFrame = true;
      // Scaling waits for the display's next frame, so that it never holds up the program.
      if (!painting) {
        painting = requestAnimationFrame(() => {
          painting = 0;
          paint();
          if (state.firstFrame === null) {
            state.firstFrame = performance.now();
            // The storage of a fresh browser profile can take a while to open: not before.
            setTimeout(() => setMuted(localStorage.getItem('quizzatron.muted') === 'yes', false));
          }
        });
      }
    },
    nextEvent() {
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
    },
    pollEvent() {
      lastLook = performance.now();
      const event = events.shift();
      return event ? event.value : NO_EVENT;
    },
    queueSound,
    sleepUntil(deadline) {
      return new Promise((resolve) => setTimeout(resolve, Math.max(0, deadline - performance.now())));
    },
    showDrive,
    diskChanged,
    diskFile(name, bytes) {
      if (reading) reading.push({ name, bytes });
    },
    programEnded,
  };

  layout();
  start();
})();
