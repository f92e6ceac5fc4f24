# Run as a script after a Qt Test program is built:
#
#   cmake -D PROGRAM=<program> -D OUTPUT=<file> -P qt_test_functions.cmake
#
# Writes to OUTPUT `set(quilvo_test_functions <name>...)`: the test functions
# the program lists with -functions, which leaves out initTestCase,
# cleanupTestCase, init, cleanup and the _data tables. The file is only
# rewritten when the list changed, so that ctest sees no change otherwise.

set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{QT_QUICK_BACKEND} software)
execute_process(COMMAND "${PROGRAM}" -functions
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} -functions failed (${status}): ${errors}")
endif()

string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" calls "${listing}")
set(functions "")
foreach(call IN LISTS calls)
  string(REPLACE "()" "" name "${call}")
  list(APPEND functions "${name}")
endforeach()
if(NOT functions)
  message(FATAL_ERROR "${PROGRAM} -functions listed no test function")
endif()

set(content "set(quilvo_test_functions \"${functions}\")\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
