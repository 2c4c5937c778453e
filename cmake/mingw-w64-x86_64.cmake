# 64-bit Windows programs (x86_64-w64-mingw32).
set(TARNIX_MINGW_TRIPLE x86_64-w64-mingw32)
set(TARNIX_MINGW_ARCH AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
