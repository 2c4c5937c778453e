# Precompiled headers for the targets whose every source parses the same large
# headers (the JSON library in the simulator, the test framework in the test
# programs with clang): parsed once per target instead of once per translation
# unit. A build through a compiler cache goes without them: the cache cannot
# take a compile that reads a precompiled header, and saves more than they do.
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(TARNIX_PCH_DEFAULT OFF)
else()
  set(TARNIX_PCH_DEFAULT ON)
endif()
option(TARNIX_PCH "Precompile the large headers of the simulator and the test programs" ${TARNIX_PCH_DEFAULT})

# tarnix_precompile(TARGET HEADER...): HEADER... (<name> forms) precompiled for TARGET.
function(tarnix_precompile target)
  if(TARNIX_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# tarnix_test_precompile(TARGET HEADER...): the same for a test program, with clang
# only, which also instantiates the header's templates once in it. GCC takes about
# as long to read its precompiled header of the test framework as to parse the
# header in each of the few unity sources of a test program.
function(tarnix_test_precompile target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    tarnix_precompile(${target} ${ARGN})
  endif()
endfunction()
