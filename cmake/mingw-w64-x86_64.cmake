# Cross-building for 64-bit Windows on Debian with mingw-w64, for Qt and for
# Brellix alike: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake.
# The posix-threads compilers: the win32-threads ones of gcc 12 have no std::mutex
# nor std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BRELLIX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BRELLIX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRELLIX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${BRELLIX_MINGW_TRIPLET}-windres)

# Libraries, headers and CMake packages come from the mingw sysroot (and from the
# prefixes given in CMAKE_PREFIX_PATH, such as the Qt built for Windows); programs
# that run during the build are the build machine's own.
set(CMAKE_FIND_ROOT_PATH /usr/${BRELLIX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
