# Command front end: token ids, keyword table, scanner and grammar checker, all
# generated at build time from cli/keywords.def, cli/grammar.y.in and cli/scanner.l.

set(FRONTEND_GEN ${CMAKE_BINARY_DIR}/generated)
set(FRONTEND_SRC ${CMAKE_SOURCE_DIR}/cli)
file(MAKE_DIRECTORY ${FRONTEND_GEN})

add_custom_command(
  OUTPUT ${FRONTEND_GEN}/TokenIds.h ${FRONTEND_GEN}/grammar.y ${FRONTEND_GEN}/grammar.conflicts
  COMMAND ${CMAKE_COMMAND} -DDEF=${FRONTEND_SRC}/keywords.def
          -DGRAMMAR=${FRONTEND_SRC}/grammar.y.in -DOUT=${FRONTEND_GEN}
          -P ${FRONTEND_SRC}/gen_frontend.cmake
  DEPENDS ${FRONTEND_SRC}/keywords.def ${FRONTEND_SRC}/grammar.y.in ${FRONTEND_SRC}/gen_frontend.cmake
  COMMENT "Generating token ids and grammar from keywords.def"
  VERBATIM)

set(FRONTEND_OUTPUTS ${FRONTEND_GEN}/TokenIds.h)

find_program(BISON_EXECUTABLE bison)
find_program(FLEX_EXECUTABLE flex)
if(NOT BISON_EXECUTABLE OR NOT FLEX_EXECUTABLE)
  message(FATAL_ERROR "The command front end needs bison and flex")
endif()
add_custom_command(
  OUTPUT ${FRONTEND_GEN}/grammar.cpp ${FRONTEND_GEN}/grammar.h
  COMMAND ${CMAKE_COMMAND} -DBISON=${BISON_EXECUTABLE} -DGRAMMAR=${FRONTEND_GEN}/grammar.y
          -DCONFLICTS=${FRONTEND_GEN}/grammar.conflicts
          -DOUT_CPP=${FRONTEND_GEN}/grammar.cpp -DOUT_H=${FRONTEND_GEN}/grammar.h
          -P ${FRONTEND_SRC}/run_bison.cmake
  DEPENDS ${FRONTEND_GEN}/grammar.y ${FRONTEND_GEN}/grammar.conflicts ${FRONTEND_SRC}/run_bison.cmake
  COMMENT "Generating the grammar checker with bison"
  VERBATIM)
add_custom_command(
  OUTPUT ${FRONTEND_GEN}/scanner.cpp
  COMMAND ${FLEX_EXECUTABLE} -o ${FRONTEND_GEN}/scanner.cpp ${FRONTEND_SRC}/scanner.l
  DEPENDS ${FRONTEND_SRC}/scanner.l
  COMMENT "Generating the command scanner with flex"
  VERBATIM)
list(APPEND FRONTEND_OUTPUTS ${FRONTEND_GEN}/grammar.cpp ${FRONTEND_GEN}/scanner.cpp)
target_sources(tarnix_core PRIVATE ${FRONTEND_GEN}/grammar.cpp ${FRONTEND_GEN}/scanner.cpp)
# Generated code: warnings are not errors there.
set_source_files_properties(${FRONTEND_GEN}/grammar.cpp ${FRONTEND_GEN}/scanner.cpp
  PROPERTIES GENERATED TRUE COMPILE_OPTIONS "-Wno-error;-Wno-unused-function;-Wno-sign-compare")

# Everything generated exists before any code of the tool compiles.
add_custom_target(tarnix_frontend_gen DEPENDS ${FRONTEND_OUTPUTS})
add_dependencies(tarnix_core tarnix_frontend_gen)

