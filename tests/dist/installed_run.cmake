# Installs the build into a DESTDIR under WORK and plays the installed quizzatron and
# progcopy headless with none of the host's settings but the key script and the trace.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/home ${WORK}/data ${WORK}/cwd)
set(ENV{DESTDIR} ${WORK}/root)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix /opt/qz
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "install failed: ${out}")
endif()
set(game ${WORK}/root/opt/qz/bin/quizzatron)
set(disk ${WORK}/root/opt/qz/share/quizzatron/disk)
foreach(file bin/progcopy bin/knowfile share/quizzatron/disk/GAMES share/man/man6/quizzatron.6.gz
             share/quizzatron/guide-disk/guide.exe share/quizzatron/guide-disk/kqchrset.fnt
             share/icons/hicolor/16x16/apps/quizzatron.png
             share/icons/hicolor/256x256/apps/quizzatron.png)
  if(NOT EXISTS ${WORK}/root/opt/qz/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# Only what is named here: no PC_DRIVE_A, no display.
set(clean env -i HOME=${WORK}/home XDG_DATA_HOME=${WORK}/data)
execute_process(COMMAND ${clean} ${game} --help
                RESULT_VARIABLE status OUTPUT_VARIABLE help ERROR_VARIABLE err)
string(FIND "${help}" "${disk}" namesDisk)
string(FIND "${help}" "${WORK}/data/quizzatron/data-disk" namesData)
if(NOT status EQUAL 0 OR namesDisk LESS 0 OR namesData LESS 0)
  message(FATAL_ERROR "--help gave ${status} and does not name both disks:\n${help}${err}")
endif()

execute_process(COMMAND ${clean} PC_KEYS=${KEYS} PC_TRACE=${WORK}/trace ${game}
                WORKING_DIRECTORY ${WORK}/cwd RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 124)
  message(FATAL_ERROR "the installed game ended with ${status}: ${err}")
endif()
file(STRINGS ${WORK}/trace trace ENCODING UTF-8)
# The second screen is the start menu over the title picture: its top row is the picture's
# big letters, not text, and the picture is only there when the program disk was found.
list(FIND trace "key <ENTER>" first)
math(EXPR titleRow "${first} + 2")
list(GET trace ${titleRow} row)
if(NOT row MATCHES "^\\|  ▒▒▒▒▒▒▒▒▒▒")
  message(FATAL_ERROR "no title picture after the welcome text: ${row}")
endif()
if(NOT EXISTS ${WORK}/data/quizzatron/data-disk/ROUND)
  message(FATAL_ERROR "the save did not land on the data disk")
endif()
file(GLOB strays ${WORK}/cwd/* ${disk}/ROUND)
if(strays)
  message(FATAL_ERROR "the game wrote beside the data disk: ${strays}")
endif()

# progcopy with only HOME: its Guide disk is found beside it, its blank disk made under HOME,
# and every file it copies arrives as it is on the Guide disk.
set(guide ${WORK}/root/opt/qz/share/quizzatron/guide-disk)
set(blank ${WORK}/home/.local/share/progcopy/blank-disk)
execute_process(COMMAND env -i HOME=${WORK}/home PC_KEYS=${COPY_KEYS} PC_TRACE=${WORK}/copy-trace
                        ${WORK}/root/opt/qz/bin/progcopy
                WORKING_DIRECTORY ${WORK}/cwd RESULT_VARIABLE status ERROR_VARIABLE err)
file(READ ${WORK}/copy-trace copyTrace)
if(NOT status EQUAL 0 OR NOT copyTrace MATCHES "PIXEMIZER was successfully copied")
  message(FATAL_ERROR "the installed progcopy ended with ${status}: ${err}\n${copyTrace}")
endif()
file(GLOB copied RELATIVE ${guide} ${guide}/*)
list(REMOVE_ITEM copied guide.exe kqchrset.fnt)
list(LENGTH copied count)
if(NOT count EQUAL 34)
  message(FATAL_ERROR "the Guide disk holds ${count} files to copy, not 34: ${copied}")
endif()
foreach(file ${copied})
  execute_process(COMMAND cmp ${guide}/${file} ${blank}/${file} RESULT_VARIABLE differ
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "the copy of ${file} differs: ${out}")
  endif()
endforeach()

# The window comes from the hosts' module installed beside the program (SDL's dummy video
# driver, asked for by name, stands in for a display).
file(GLOB module ${WORK}/root/opt/qz/lib*/quizzatron/pc-hosts.so
     ${WORK}/root/opt/qz/lib*/*/quizzatron/pc-hosts.so)
if(NOT module)
  message(FATAL_ERROR "the hosts' module is not installed")
endif()
execute_process(COMMAND ${clean} PC_DISPLAY=window SDL_VIDEODRIVER=dummy PC_SOUND=off
                        PC_KEYS=${KEYS} ${game}
                WORKING_DIRECTORY ${WORK}/cwd RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 124)
  message(FATAL_ERROR "the installed game in a window ended with ${status}: ${err}")
endif()
