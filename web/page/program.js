// The bridge to the program (quizzatron.js and .wasm, pc/hosts/browser): starting it with
// the object it calls while it runs, and the page's calls into it, which put and read the
// files of its memory disks and import a file onto the data disk by the program's rules.

const encoder = new TextEncoder();
let current = null;  // the program running now
let reading = null;  // the files the program hands over while its disk is read

// The program running now, or null before it has started.
export const program = () => current;

export const canRunProgram = () => Boolean(window.WebAssembly && window.createQuizzatron);

// Starts the program; it calls `page` (pc/hosts/browser/page.cpp) while it runs.
export async function startProgram(page, onAbort) {
  current = await window.createQuizzatron({
    page: { ...page, diskFile },
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onAbort,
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
