# Runs the node build of the player once and checks what it did:
#   -DCOMMAND="node;...;puzzle2d.js;run;..."   the command
#   -DSTATUS=N                                 the exit status it must give
#   -DHASH=0x...                               (optional) the trace hash it must print
#   -DTRACE=FILE -DFRAMES=N                    (optional) the trace it must write, N lines
#   -DERROR=REGEX                              (optional) what its error stream must say
#   -DNO_ERRORS=1                              (optional) its error stream must be empty
if(DEFINED TRACE)
  file(REMOVE "${TRACE}")
endif()
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT status STREQUAL "${STATUS}")
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}")
endif()
if(DEFINED HASH)
  string(REGEX MATCH "trace hash: (0x[0-9a-f]+)" found "${out}")
  if(NOT CMAKE_MATCH_1 STREQUAL "${HASH}")
    message(FATAL_ERROR "the trace hash is '${CMAKE_MATCH_1}', the native run's stored one is "
                        "${HASH} (tests/app/demo_scenes_test.cpp)")
  endif()
endif()
if(DEFINED TRACE)
  if(NOT EXISTS "${TRACE}")
    message(FATAL_ERROR "no trace written at ${TRACE}")
  endif()
  file(STRINGS "${TRACE}" lines)
  list(LENGTH lines n)
  if(NOT n EQUAL FRAMES)
    message(FATAL_ERROR "the trace has ${n} lines, expected ${FRAMES}")
  endif()
endif()
if(DEFINED ERROR AND NOT err MATCHES "${ERROR}")
  message(FATAL_ERROR "the error stream does not say '${ERROR}'")
endif()
if(NO_ERRORS AND NOT err STREQUAL "")
  message(FATAL_ERROR "the error stream is not empty")
endif()
