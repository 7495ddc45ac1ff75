# Cross compiling for 32-bit Windows with Debian's mingw-w64 (package
# g++-mingw-w64-i686-posix): the posix thread model brings winpthreads, which
# the worker threads of the engine use. Programs are linked statically, so the
# executables need no DLL beyond the system's. Tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(PIROKEL_WINE wine)
if(PIROKEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PIROKEL_WINE})
endif()
