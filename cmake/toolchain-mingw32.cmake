# Cross build for 32-bit x86 Windows with Debian's mingw-w64 (g++-mingw-w64-i686):
#   cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake
#   cmake --build build-win32
# gives build-win32/src/NOKARI.DLL and build-win32/src/platform/VENTOLA.DLL.
# Programs built with it run under Wine (CMAKE_CROSSCOMPILING_EMULATOR).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

# The Win32-thread flavour of the compiler: its static C++ runtime needs no
# libwinpthread-1.dll, so the two DLLs import only KERNEL32 and msvcrt.
set(NOKARI_MINGW_PREFIX i686-w64-mingw32)
find_program(NOKARI_MINGW_CXX NAMES ${NOKARI_MINGW_PREFIX}-g++-win32 ${NOKARI_MINGW_PREFIX}-g++ REQUIRED)
find_program(NOKARI_MINGW_CC NAMES ${NOKARI_MINGW_PREFIX}-gcc-win32 ${NOKARI_MINGW_PREFIX}-gcc REQUIRED)
set(CMAKE_C_COMPILER ${NOKARI_MINGW_CC})
set(CMAKE_CXX_COMPILER ${NOKARI_MINGW_CXX})
set(CMAKE_RC_COMPILER ${NOKARI_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NOKARI_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(NOKARI_WINE NAMES wine)
if(NOKARI_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NOKARI_WINE})
endif()

# GoogleTest, the tools, benchmarks and fuzzers are host-side: the cross build
# makes the two DLLs (and, from tests/wine, the 32-bit test host).
set(NOKARI_BUILD_TESTS OFF CACHE BOOL "Build the test suite")
