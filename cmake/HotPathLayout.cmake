# Links the functions that every record write runs next to each other.
#
# Each write ends in a system call, and on machines whose kernel isolates its
# page tables without PCID that call empties the TLB: the write path's code
# comes back page by page. Spread over the binary it touched 38 pages of the
# engine per add; laid out together, about ten. The functions are listed in
# cmake/hot-path.order (section names, `*` for the rest of a mangled name;
# scripts/hot-path-functions.sh lists the functions anew when the path
# changes). Only the layout changes: a name that no longer exists is ignored,
# and without gold the build links as before.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR CMAKE_CROSSCOMPILING OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  return()
endif()
if(QUILVO_SANITIZE OR QUILVO_BUILD_FUZZ)
  return()
endif()

include(CheckLinkerFlag)
set(QUILVO_HOT_PATH_ORDER ${CMAKE_CURRENT_LIST_DIR}/hot-path.order)
check_linker_flag(CXX "-fuse-ld=gold" QUILVO_HAS_GOLD)
if(NOT QUILVO_HAS_GOLD)
  message(STATUS "Hot path layout: no gold linker, functions keep the default order")
  return()
endif()

add_compile_options(-ffunction-sections)
add_link_options(-fuse-ld=gold "LINKER:--section-ordering-file,${QUILVO_HOT_PATH_ORDER}")
