# Cross build for 32-bit Windows with mingw-w64; programs run under 32-bit
# Wine.
set(KOVRIN_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
