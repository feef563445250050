# Shared part of the mingw-w64 toolchain files; LOADER_TRIPLE names the target.
set(CMAKE_C_COMPILER ${LOADER_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LOADER_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LOADER_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${LOADER_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Test programs run under Wine; the wrapper sets up the build's own prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
