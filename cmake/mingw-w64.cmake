# Cross-building for 64-bit Windows from Debian with mingw-w64. The -posix
# compilers: the -win32 thread model has no std::thread. Programs run
# through Wine, so ctest and test discovery work unchanged.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_mingw x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything static: a program missing libstdc++ or winpthread DLLs exits
# under Wine with no word of why.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(CALVENTA_WINE NAMES wine wine64)
if(CALVENTA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CALVENTA_WINE})
endif()
