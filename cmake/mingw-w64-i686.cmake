# 32-bit Windows programs (i686-w64-mingw32).
set(TARNIX_MINGW_TRIPLE i686-w64-mingw32)
set(TARNIX_MINGW_ARCH x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
