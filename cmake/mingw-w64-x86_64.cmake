# Cross build for 64-bit Windows with Debian's MinGW-w64 GCC (posix threads). The Windows
# libraries (Qt, libzip, pugixml) come from the unpacked toolchain folder TARVOLIN_WINSDK; Qt's
# host tools (moc, rcc, uic) come from the build machine (QT_HOST_PATH).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(TARVOLIN_WINSDK "${CMAKE_BINARY_DIR}/winsdk" CACHE PATH "Unpacked Windows toolchain folder")
set(mingw_root /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH ${mingw_root} ${TARVOLIN_WINSDK})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The test programs (and gtest's discovery of their cases) run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run ${TARVOLIN_WINSDK})
