# Writes a C++ source that holds every file of a disk's folder (cmake -DDISK_DIR=... -DOUTPUT=...
# -P pack_disk.cmake), so that the browser edition carries its program disk in the program.
file(GLOB _files LIST_DIRECTORIES false RELATIVE ${DISK_DIR} ${DISK_DIR}/*)
list(SORT _files)
set(_arrays "")
set(_entries "")
set(_index 0)
foreach(_name ${_files})
  file(READ ${DISK_DIR}/${_name} _hex HEX)
  string(LENGTH "${_hex}" _digits)
  math(EXPR _size "${_digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  # A trailing 0 keeps an empty file's array legal; the entry's size leaves it out.
  string(APPEND _arrays "const std::uint8_t kFile${_index}[] = {${_bytes}0};\n")
  string(APPEND _entries "    {\"${_name}\", {kFile${_index}, ${_size}}},\n")
  math(EXPR _index "${_index} + 1")
endforeach()
file(WRITE ${OUTPUT}.new
"// Made by pack_disk.cmake from ${DISK_DIR}.
#include \"pc/hosts/browser/packed_disk.h\"

namespace pc::page {
namespace {
${_arrays}
const PackedFile kFiles[] = {
${_entries}};
}  // namespace

std::span<const PackedFile> programDiskFiles() {
    return kFiles;
}

}  // namespace pc::page
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
