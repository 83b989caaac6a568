# Cross build for 64-bit Windows with mingw-w64; programs run under Wine.
set(KOVRIN_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
