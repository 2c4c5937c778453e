# The Windows programs, cross-built with mingw-w64: WinTarnix.exe, Seqrun.exe,
# Hwprobe.dll and its host, over the Win32 back ends of the platform layer. Only
# these targets are built; the checks that run them under Wine carry the CTest
# label "wine".
if(NOT WIN32)
  message(FATAL_ERROR "TARNIX_WINDOWS needs the mingw-w64 toolchain (cmake/mingw-w64-${TARNIX_WINDOWS}.cmake)")
endif()

# Everything linked statically: the programs need no compiler run-time DLLs.
add_link_options(-static)

add_subdirectory(platform)
add_subdirectory(seqrun)

option(TARNIX_WINTARNIX "Build WinTarnix.exe" ON)
if(TARNIX_WINTARNIX)
  # WinTarnix: the shared tool code (tarnix_core, with its Win32 services and the
  # help texts of the Windows build) and the Windows controller access.
  # Records are laid out by GCC's own rules, not Microsoft's bit-field rules, as
  # on every other system, so their asserted offsets hold; the C runtime's
  # reentrant time functions are declared.
  target_compile_options(tarnix_core PRIVATE -mno-ms-bitfields)
  target_compile_definitions(tarnix_core PRIVATE TARNIX_WINDOWS_BUILD _POSIX_THREAD_SAFE_FUNCTIONS)
  file(GLOB_RECURSE WINTARNIX_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/windows/*.cpp)
  add_executable(WinTarnix ${CMAKE_SOURCE_DIR}/cli/main.cpp ${WINTARNIX_SOURCES} $<TARGET_OBJECTS:tarnix_core>)
  target_compile_options(WinTarnix PRIVATE -mno-ms-bitfields)
  target_compile_definitions(WinTarnix PRIVATE TARNIX_WINDOWS_BUILD _POSIX_THREAD_SAFE_FUNCTIONS)
  target_include_directories(WinTarnix PRIVATE $<TARGET_PROPERTY:tarnix_core,INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_libraries(WinTarnix PRIVATE tarnix_platform tarnix_warnings)
  add_dependencies(WinTarnix tarnix_frontend_gen)
else()
  # The shared tool code is compiled for WinTarnix only.
  set_target_properties(tarnix_core PROPERTIES EXCLUDE_FROM_ALL ON)
endif()

include(${CMAKE_SOURCE_DIR}/hwprobe/settings.cmake)
set(HWPROBE_DIR ${CMAKE_SOURCE_DIR}/hwprobe)

# The hardware-information library Hwprobe links: under Wine a stand-in that
# knows no items, as on a machine without the server maker's hardware.
add_library(Kobhw SHARED ${CMAKE_SOURCE_DIR}/tests/wine/KobhwNone.cpp)
target_include_directories(Kobhw PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(Kobhw PRIVATE tarnix_warnings)

list(TRANSFORM HWPROBE_SOURCES PREPEND ${HWPROBE_DIR}/ OUTPUT_VARIABLE HWPROBE_WIN_SOURCES)
add_library(Hwprobe SHARED ${HWPROBE_WIN_SOURCES})
target_include_directories(Hwprobe PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(Hwprobe PRIVATE
  HWPROBE_AGENT_UPGRADE_CODE1="${HWPROBE_AGENT_UPGRADE_CODE1}"
  HWPROBE_AGENT_UPGRADE_CODE2="${HWPROBE_AGENT_UPGRADE_CODE2}"
  HWPROBE_KMRP_CLSID="${HWPROBE_KMRP_CLSID}")
target_link_libraries(Hwprobe PRIVATE tarnix_platform Kobhw tarnix_warnings)
# Hwprobe.h marks no exports for this linker, so it exports every global name
# of the library, as the Linux build does; the plain C names are the interface.
set_target_properties(Hwprobe Kobhw PROPERTIES PREFIX "")

add_executable(HwprobeHost ${HWPROBE_DIR}/host/main.cpp)
target_include_directories(HwprobeHost PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(HwprobeHost PRIVATE tarnix_platform tarnix_warnings)
add_dependencies(HwprobeHost Hwprobe)

# Its checks: tests/wine/, declared from tests/.
if(TARNIX_TESTS)
  add_subdirectory(tests)
endif()
