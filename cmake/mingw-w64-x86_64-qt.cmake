# Cross build of the whole program for 64-bit Windows, against the Qt for
# Windows that scripts/build-qt-windows.sh builds (its kit folder:
# QUILVO_QT_WINDOWS, by default ~/.cache/quilvo-ventas/qt-6.4.2-mingw). Qt's
# own toolchain file finds the kit's packages and Debian's Linux host tools
# (moc, rcc, qmlcachegen); it chain-loads our MinGW toolchain.
if(DEFINED ENV{QUILVO_QT_WINDOWS} AND NOT "$ENV{QUILVO_QT_WINDOWS}" STREQUAL "")
  set(QUILVO_QT_WINDOWS "$ENV{QUILVO_QT_WINDOWS}")
else()
  set(QUILVO_QT_WINDOWS "$ENV{HOME}/.cache/quilvo-ventas/qt-6.4.2-mingw")
endif()
set(_quilvo_qt_toolchain "${QUILVO_QT_WINDOWS}/lib/cmake/Qt6/qt.toolchain.cmake")
if(NOT EXISTS "${_quilvo_qt_toolchain}")
  message(FATAL_ERROR "Qt for Windows not found in ${QUILVO_QT_WINDOWS}: run scripts/build-qt-windows.sh "
                      "(or set QUILVO_QT_WINDOWS to its kit folder)")
endif()

set(QT_CHAINLOAD_TOOLCHAIN_FILE "${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64-shared.cmake")
include("${_quilvo_qt_toolchain}")

# The kit also holds the Windows build of minizip; Linux .pc files must not be seen.
set(ENV{PKG_CONFIG_LIBDIR} "${QUILVO_QT_WINDOWS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Tests run under Wine through a wrapper that hands them the QT_* variables.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/wine-run.sh")
