# `quilvo_heap`: what a program links to keep its heap in jemalloc, with
# transparent huge pages (brimlo/heap/huge_page_heap.cpp says why). Linux
# builds only: the sanitizer and fuzz builds keep the sanitizers' allocator,
# and a cross build keeps the target's own; -DQUILVO_HUGE_PAGE_HEAP=OFF keeps
# the C library's malloc everywhere. Without jemalloc the target is empty and
# programs use the C library's malloc as before.
add_library(quilvo_heap INTERFACE)
if(QUILVO_HUGE_PAGE_HEAP AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING AND NOT QUILVO_SANITIZE
   AND NOT QUILVO_BUILD_FUZZ)
  find_library(QUILVO_JEMALLOC_LIBRARY NAMES jemalloc)
  find_path(QUILVO_JEMALLOC_INCLUDE_DIR NAMES jemalloc/jemalloc.h)
  if(QUILVO_JEMALLOC_LIBRARY AND QUILVO_JEMALLOC_INCLUDE_DIR)
    target_sources(quilvo_heap INTERFACE ${CMAKE_CURRENT_LIST_DIR}/../brimlo/heap/huge_page_heap.cpp)
    target_include_directories(quilvo_heap INTERFACE ${QUILVO_JEMALLOC_INCLUDE_DIR})
    target_link_libraries(quilvo_heap INTERFACE ${QUILVO_JEMALLOC_LIBRARY})
    target_compile_definitions(quilvo_heap INTERFACE QUILVO_HUGE_PAGE_HEAP=1)
  else()
    message(WARNING "jemalloc not found (Debian: libjemalloc-dev): programs keep the C library's malloc")
  endif()
endif()
