// Files stored, uncompressed, in a zip archive: the whole data disk as one download.

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

export function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

// The DOS time and date of a moment (local time, two-second steps, from 1980).
function dosTime(moment) {
  const when = new Date(moment);
  const time = (when.getHours() << 11) | (when.getMinutes() << 5) | (when.getSeconds() >> 1);
  const date = ((Math.max(1980, when.getFullYear()) - 1980) << 9) |
               ((when.getMonth() + 1) << 5) | when.getDate();
  return { time, date };
}

// The archive of `files` ({name, bytes, time} with time in ms since the epoch), as bytes.
export function zipFiles(files) {
  const encoder = new TextEncoder();
  const parts = [];
  const directory = [];
  let offset = 0;
  for (const file of files) {
    const name = encoder.encode(file.name);
    const crc = crc32(file.bytes);
    const { time, date } = dosTime(file.time);
    // The local header and the directory entry share a run of fields, at 10 and at 12.
    const fields = (view, at) => {
      view.setUint16(at, time, true);
      view.setUint16(at + 2, date, true);
      view.setUint32(at + 4, crc, true);
      view.setUint32(at + 8, file.bytes.length, true);  // stored: the compressed size is the size
      view.setUint32(at + 12, file.bytes.length, true);
      view.setUint16(at + 16, name.length, true);
    };
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    local.setUint16(4, 20, true);  // the version needed to extract
    fields(local, 10);
    parts.push(local, name, file.bytes);
    const entry = new DataView(new ArrayBuffer(46));
    entry.setUint32(0, 0x02014b50, true);
    entry.setUint16(4, 20, true);  // made by
    entry.setUint16(6, 20, true);  // needed to extract
    fields(entry, 12);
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
  const all = [...parts, ...directory, end];
  const bytes = new Uint8Array(all.reduce((sum, part) => sum + part.byteLength, 0));
  let at = 0;
  for (const part of all) {
    bytes.set(new Uint8Array(part.buffer, part.byteOffset, part.byteLength), at);
    at += part.byteLength;
  }
  return bytes;
}
