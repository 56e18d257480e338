// The bridge to the workshop's module (workshop.js and .wasm, disk/tools/workshop): the
// knowledge-file tool's text form, picture and links, the same code as knowfile. It is
// loaded the first time the page needs it.

let loading = null;

function load() {
  if (!loading) {
    loading = new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'workshop.js';
      script.onload = () => window.createWorkshop().then(resolve, reject);
      script.onerror = () => reject(new Error('the workshop could not be loaded'));
      document.head.append(script);
    });
    loading.catch(() => { loading = null; });  // tried again at the next need
  }
  return loading;
}

// Calls `use` with the module's copies of `strings` (zero-terminated UTF-8) and `bytes`.
function withArguments(module, strings, bytes, use) {
  const pointers = strings.map((text) => {
    const size = module.lengthBytesUTF8(text) + 1;
    const at = module._malloc(size);
    module.stringToUTF8(text, at, size);
    return at;
  });
  const bytesAt = module._malloc(Math.max(1, bytes ? bytes.length : 0));
  if (bytes) module.HEAPU8.set(bytes, bytesAt);
  try {
    return use(pointers, bytesAt);
  } finally {
    for (const at of pointers) module._free(at);
    module._free(bytesAt);
  }
}

function answer(module, ok) {
  const length = module._ws_bytes_length();
  const at = module._ws_bytes();
  return {
    ok: Boolean(ok),
    message: module.UTF8ToString(module._ws_message()),
    line: module._ws_line(),
    text: module.UTF8ToString(module._ws_text()),
    picture: module.UTF8ToString(module._ws_picture()),
    bytes: module.HEAPU8.slice(at, at + length),
  };
}

// The text built as knowfile builds it: { ok, bytes, picture, message (notes) } or
// { ok: false, line, message }.
export async function buildText(text, title) {
  const module = await load();
  const length = module.lengthBytesUTF8(text);
  return withArguments(module, [text, title], null, ([textAt, titleAt]) =>
    answer(module, module._ws_build(textAt, length, titleAt)));
}

// A knowledge file's text form and picture: { ok, text, picture, message }.
export async function openFile(bytes, title) {
  const module = await load();
  return withArguments(module, [title], bytes, ([titleAt], bytesAt) =>
    answer(module, module._ws_open(bytesAt, bytes.length, titleAt)));
}

// The fragment that carries the file under the password: { ok, text, message }.
export async function makeLink(name, bytes) {
  const module = await load();
  return withArguments(module, [name], bytes, ([nameAt], bytesAt) =>
    answer(module, module._ws_make_link(nameAt, bytesAt, bytes.length)));
}

// A link's fragment: { ok, text (the password), bytes, picture } or { ok: false, message }.
export async function readLink(fragment) {
  const module = await load();
  return withArguments(module, [fragment], null, ([fragmentAt]) =>
    answer(module, module._ws_read_link(fragmentAt)));
}
