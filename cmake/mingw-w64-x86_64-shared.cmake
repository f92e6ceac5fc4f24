# Cross build for 64-bit Windows against shared libraries (Qt for Windows and
# the program built on it). Programs link MinGW's runtime dynamically, as the
# Qt DLLs do: one libstdc++ in the process, so exceptions and allocations may
# cross a DLL boundary.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)
set(CMAKE_EXE_LINKER_FLAGS_INIT "")
