# Cross-build for 64-bit Windows with mingw-w64 (Debian: g++-mingw-w64-x86-64-posix,
# binutils-mingw-w64-x86-64). Tests run under Wine through the cross-compiling emulator.
#
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(WANDELTAG_MINGW_PREFIX x86_64-w64-mingw32)
# The -posix compilers use the winpthreads threading model, which std::thread and
# std::mutex of GCC 12 need.
set(CMAKE_C_COMPILER ${WANDELTAG_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WANDELTAG_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${WANDELTAG_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${WANDELTAG_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything linked statically (libstdc++, libgcc, winpthreads): the programs run from a USB
# stick without DLLs beside them, and under Wine there are no mingw runtime DLLs to find.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine runs the test programs. Debian installs the 64-bit loader as /usr/lib/wine/wine64;
# the "wine" wrapper picks it when wine32 is missing and prints a hint unless WINEDEBUG
# silences it.
find_program(WANDELTAG_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT WANDELTAG_WINE64)
  find_program(WANDELTAG_WINE64 NAMES wine64 wine)
endif()
if(WANDELTAG_WINE64)
  # Through a small script that keeps Wine's background processes off ctest's output pipe.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${WANDELTAG_WINE64})
endif()
