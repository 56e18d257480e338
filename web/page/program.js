// The bridge to the program (quizzatron.js and .wasm, pc/hosts/browser): starting it with
// the object it calls while it runs, and the page's calls into it, which put and read the
// files of its memory disks and import a file onto the data disk by the program's rules.

const encoder = new TextEncoder();
let current = null;  // the program running now
let reading = null;  // the files the program hands over while its disk is read

// The program running now, or null before it has started.
export const program = () => current;

export const canRunProgram = () => Boolean(window.WebAssembly && window.createQuizzatron);

// The program's code, compiled once for the life of the page: a new run is the build the
// page came with, even when a newer one has come into the browser's cache meanwhile.
let compiled = null;

function compileProgram() {
  const early = window.quizzatronCode;  // begun by the page as it opened
  window.quizzatronCode = null;
  return early ? early.then((code) => code || compileAnew()) : compileAnew();
}

function compileAnew() {
  const code = fetch('quizzatron.wasm', { credentials: 'same-origin' });
  if (!WebAssembly.compileStreaming) {
    return code.then((response) => response.arrayBuffer()).then((bytes) => WebAssembly.compile(bytes));
  }
  return WebAssembly.compileStreaming(code).catch(() =>
    fetch('quizzatron.wasm').then((response) => response.arrayBuffer())
      .then((bytes) => WebAssembly.compile(bytes)));
}

// Starts the program; it calls `page` (pc/hosts/browser/page.cpp) while it runs.
export async function startProgram(page, onAbort) {
  compiled = compiled || compileProgram();
  current = await window.createQuizzatron({
    page: { ...page, diskFile },
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onAbort,
    instantiateWasm(imports, receive) {
      compiled.then(async (code) => receive(await WebAssembly.instantiate(code, imports), code))
        .catch((error) => onAbort(String(error)));
      return {};
    },
  });
  return current;
}

function diskFile(name, bytes) {
  if (reading) reading.push({ name, bytes });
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

export function putFile(module, disk, name, bytes) {
  const encoded = encoder.encode(name);
  withBytes(module, encoded, (namePtr) => withBytes(module, bytes, (bytesPtr) =>
    module._qz_disk_put(disk, namePtr, encoded.length, bytesPtr, bytes.length)));
}

export function eraseFile(module, disk, name) {
  const encoded = encoder.encode(name);
  withBytes(module, encoded, (namePtr) => module._qz_disk_erase(disk, namePtr, encoded.length));
}

// The names of the files the program changed on the disk since the last call.
export function takeChanges(module, disk) {
  return module.UTF8ToString(module._qz_disk_changes(disk)).split('/').slice(0, -1);
}

// The bytes the disk holds in all, or -1 when it cannot tell.
export const diskSize = (module, disk) => module._qz_disk_size(disk);

// The disk's files as the program has them: [{name, bytes}].
export function readFiles(module, disk) {
  reading = [];
  try {
    module._qz_disk_read(disk);
    return reading;
  } finally {
    reading = null;
  }
}

// Puts the file the person imports onto the disk, as the program's rules name it and in
// place of the files of that name. Null when it is there, else why it is not.
export function importFile(module, disk, name, bytes) {
  const encoded = encoder.encode(name);
  const why = withBytes(module, encoded, (namePtr) => withBytes(module, bytes, (bytesPtr) =>
    module._qz_import_file(disk, namePtr, encoded.length, bytesPtr, bytes.length)));
  return why ? module.UTF8ToString(why) : null;
}

// The name a file of this name takes on a disk.
export function importName(module, name) {
  const encoded = encoder.encode(name);
  const onDisk = withBytes(module, encoded,
                           (namePtr) => module._qz_import_name(namePtr, encoded.length));
  return module.UTF8ToString(onDisk);
}

// Pasted or dropped text in the plain forms that the program's other hosts type (’ as ',
// É as E); as it is while no program runs.
export function plainText(module, text) {
  if (!module || !module._qz_plain_text) return text;
  const encoded = encoder.encode(text);
  return withBytes(module, encoded, (at) =>
    module.UTF8ToString(module._qz_plain_text(at, encoded.length)));
}
