# Fails when a file outside brimlo/ includes one of the engine's internal
# headers: users of the engine see only brimlo/include/brimlo/. The build
# already refuses an internal header that is not on the user's include path;
# this also catches one reached by a relative path, or one that a target
# added brimlo/src to its include path for.
#
#   cmake -DQUILVO_SOURCE_DIR=<checkout> -P CheckEngineIncludes.cmake
if(NOT QUILVO_SOURCE_DIR)
  message(FATAL_ERROR "pass -DQUILVO_SOURCE_DIR=<checkout>")
endif()
set(internal_root "${QUILVO_SOURCE_DIR}/brimlo/src")

file(GLOB top_level LIST_DIRECTORIES true RELATIVE "${QUILVO_SOURCE_DIR}" "${QUILVO_SOURCE_DIR}/*")
set(sources)
foreach(entry IN LISTS top_level)
  if(entry STREQUAL "brimlo" OR entry MATCHES "^(build|\\.)" OR NOT IS_DIRECTORY "${QUILVO_SOURCE_DIR}/${entry}")
    continue()
  endif()
  file(GLOB_RECURSE found "${QUILVO_SOURCE_DIR}/${entry}/*.h" "${QUILVO_SOURCE_DIR}/${entry}/*.hpp"
       "${QUILVO_SOURCE_DIR}/${entry}/*.cpp" "${QUILVO_SOURCE_DIR}/${entry}/*.cc")
  list(APPEND sources ${found})
endforeach()

set(violations 0)
foreach(source IN LISTS sources)
  file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" header "${line}")
    get_filename_component(source_dir "${source}" DIRECTORY)
    get_filename_component(relative_target "${source_dir}/${header}" ABSOLUTE)
    string(FIND "${relative_target}/" "${internal_root}/" relative_hit)
    if(EXISTS "${internal_root}/${header}" OR header MATCHES "(^|/)brimlo/src/"
       OR (relative_hit EQUAL 0 AND EXISTS "${relative_target}"))
      file(RELATIVE_PATH shown "${QUILVO_SOURCE_DIR}" "${source}")
      message(SEND_ERROR "${shown} includes the engine-internal header \"${header}\"; "
                         "use a public one from brimlo/include/brimlo/")
      math(EXPR violations "${violations} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH sources scanned)
if(violations EQUAL 0)
  message(STATUS "${scanned} files outside brimlo/ include only the engine's public headers")
endif()
