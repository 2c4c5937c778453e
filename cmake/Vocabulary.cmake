# The firmware vocabulary, generated at build time: MsgCodes.h (a name for every
# code of util/MsgTable.def), Opcodes.h (ctrl/Opcodes.def) and LogCodes.h (the log
# codes of util/LogTable.def). Everything that waits for the generated front end
# waits for these too.
set(VOCABULARY_GEN ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${VOCABULARY_GEN})
add_custom_command(
  OUTPUT ${VOCABULARY_GEN}/MsgCodes.h ${VOCABULARY_GEN}/Opcodes.h ${VOCABULARY_GEN}/LogCodes.h
  COMMAND ${CMAKE_COMMAND} -DMESSAGES=${CMAKE_SOURCE_DIR}/util/MsgTable.def
          -DOPCODES=${CMAKE_SOURCE_DIR}/ctrl/Opcodes.def -DLOGCODES=${CMAKE_SOURCE_DIR}/util/LogTable.def
          -DOUT=${VOCABULARY_GEN} -P ${CMAKE_SOURCE_DIR}/cmake/gen_vocabulary.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/util/MsgTable.def ${CMAKE_SOURCE_DIR}/ctrl/Opcodes.def
          ${CMAKE_SOURCE_DIR}/util/LogTable.def ${CMAKE_SOURCE_DIR}/cmake/gen_vocabulary.cmake
  COMMENT "Generating message-code names and opcodes"
  VERBATIM)
add_custom_target(tarnix_vocabulary_gen DEPENDS ${VOCABULARY_GEN}/MsgCodes.h ${VOCABULARY_GEN}/Opcodes.h
                                               ${VOCABULARY_GEN}/LogCodes.h)
add_dependencies(tarnix_core tarnix_vocabulary_gen)
add_dependencies(tarnix_frontend_gen tarnix_vocabulary_gen)
