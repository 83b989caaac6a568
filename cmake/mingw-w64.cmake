# Cross build for Windows with mingw-w64, for the processor that the
# including toolchain file names in KOVRIN_MINGW_ARCH (x86_64 or i686);
# programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${KOVRIN_MINGW_ARCH})

set(CMAKE_C_COMPILER ${KOVRIN_MINGW_ARCH}-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER ${KOVRIN_MINGW_ARCH}-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER ${KOVRIN_MINGW_ARCH}-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KOVRIN_MINGW_ARCH}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Every program is linked statically, so that Wine (or Windows) needs no
# mingw runtime DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# wine-run.sh starts Wine quietly in the build folder's own prefix; the
# 64-bit loader runs 32-bit programs too, where 32-bit Wine is installed.
set(CMAKE_CROSSCOMPILING_EMULATOR sh ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
