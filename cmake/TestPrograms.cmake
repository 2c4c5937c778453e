# Test programs: each compiles as a few large translation units (a unity build),
# so the test framework's headers are parsed a few times per program instead of
# once per test file. Helpers local to a test file therefore need names unique
# across the test sources.
option(TARNIX_UNITY_TESTS "Compile the test programs as unity builds" ON)
set(TARNIX_UNITY_BATCH 16 CACHE STRING "Test sources per unity translation unit")

function(tarnix_test_program target)
  if(TARNIX_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TARNIX_UNITY_BATCH})
    # Only the test sources are combined; the program's code compiles as it does elsewhere.
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(src ${sources})
      if(src MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(path ${src} ABSOLUTE BASE_DIR ${dir})
      if(NOT path MATCHES "^${CMAKE_SOURCE_DIR}/tests/")
        set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
    # A fixture in an anonymous namespace of an included test file is not a
    # fault in a unity source.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  if(TARNIX_SANITIZE)
    # Unoptimised: the test code runs little, and at -O1 under the sanitizers
    # it takes twice as long to compile.
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()
