cmake_minimum_required(VERSION 3.25)
# The engine library as installed neither prints nor ends the process: no object of it calls a
# C or C++ output function or exit, and it defines no console, report or program-exit type
# (those belong to the front ends); it calls nothing in libhwy (Highway is headers only: the
# library's start-up costs every program that links it a timer measurement); with
# -DHEADERS=dir, the public headers there name none of the dialogue's working variables. Run as cmake -DLIBRARY=path/libmarivolt_engine.a -P this.
if(NOT EXISTS "${LIBRARY}")
  message(FATAL_ERROR "no library at '${LIBRARY}'")
endif()
find_program(NM nm REQUIRED)

execute_process(COMMAND ${NM} -u "${LIBRARY}" OUTPUT_VARIABLE undefined RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm -u ${LIBRARY} failed")
endif()
string(REPLACE "\n" ";" lines "${undefined}")
set(forbidden fwrite fputs puts printf fprintf vfprintf putchar exit _exit _ZSt4cout _ZSt4cerr)
set(found "")
foreach(line IN LISTS lines)
  # "                 U name" or "U name@GLIBC_2.2.5"
  string(REGEX REPLACE "^ *U +" "" name "${line}")
  string(REGEX REPLACE "@.*$" "" name "${name}")
  if(name IN_LIST forbidden)
    list(APPEND found ${name})
  endif()
endforeach()

execute_process(COMMAND ${NM} -C -u "${LIBRARY}" OUTPUT_VARIABLE undefined RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm -C -u ${LIBRARY} failed")
endif()
string(REPLACE "\n" ";" lines "${undefined}")
foreach(line IN LISTS lines)
  if(line MATCHES "(^|[^A-Za-z0-9_])hwy::")
    string(REGEX REPLACE "^ *U +" "" name "${line}")
    list(APPEND found "calls libhwy: ${name}")
  endif()
endforeach()

execute_process(COMMAND ${NM} -C --defined-only "${LIBRARY}" OUTPUT_VARIABLE defined
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm -C ${LIBRARY} failed")
endif()
string(REPLACE "\n" ";" lines "${defined}")
foreach(line IN LISTS lines)
  if(line MATCHES "(^|[^A-Za-z0-9_])(Console|Report|ProgramExit)([^A-Za-z0-9_]|$)")
    list(APPEND found "defines: ${line}")
  endif()
endforeach()

# The public headers speak the output's words, not the dialogue's working names.
if(HEADERS)
  file(GLOB headers "${HEADERS}/*.hpp")
  set(dialogue_names spectcode spectnumber surftemp scanscale equiv starform wdwarfflag reddwarf
                     redgiant lratio mratio rratio ageschw claynormx masscorekg errorsec posage)
  foreach(header IN LISTS headers)
    file(READ "${header}" text)
    foreach(name IN LISTS dialogue_names)
      string(FIND "${text}" "${name}" at)
      if(NOT at EQUAL -1)
        list(APPEND found "${header} says ${name}")
      endif()
    endforeach()
  endforeach()
endif()

if(found)
  list(REMOVE_DUPLICATES found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "${LIBRARY} prints, exits, carries the console or calls libhwy:\n  ${text}")
endif()
message(STATUS "${LIBRARY}: no output, no exit, no console, no libhwy")
