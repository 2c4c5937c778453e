# Build step (cmake -P): turns the firmware vocabulary lists into headers:
#   MsgCodes.h  a name for every code of the message catalogue (util/MsgTable.def),
#   Opcodes.h   the direct and driver command opcodes and which of them the read
#               cache may answer again (ctrl/Opcodes.def),
#   LogCodes.h  a name for every code of the two log files' texts (util/LogTable.def).
# A code, opcode or name given twice, or a line of neither form, fails the build.
# Usage: cmake -DMESSAGES=MsgTable.def -DOPCODES=Opcodes.def -DLOGCODES=LogTable.def -DOUT=dir
#        -P gen_vocabulary.cmake
cmake_minimum_required(VERSION 3.18)

# The list's entry lines, each reduced to "value name [flag]" by `pattern` (a
# regex of one line with the groups value, name and optionally flag). Comments
# (// to the end of the line) are dropped; every other line must be empty.
# Texts never reach a CMake list.
function(read_entries result path pattern)
  file(READ "${path}" text)
  string(REGEX REPLACE "\"([^\"\\\\]|\\\\.)*\"" "\"\"" text "${text}")
  string(REGEX REPLACE "[ \t]*//[^\n]*" "" text "${text}")
  if(text MATCHES "[][;]")
    message(FATAL_ERROR "${path}: a bracket or semicolon outside the texts")
  endif()
  string(REPLACE "\n" ";" lines "${text}")
  set(entries "")
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "${pattern}")
      message(FATAL_ERROR "${path}: bad line: ${line}")
    endif()
    list(APPEND entries "${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3}")
  endforeach()
  set(${result} "${entries}" PARENT_SCOPE)
endfunction()

# Refuses a value or name seen before in the list `kind`.
macro(check_unique kind path value name)
  math(EXPR _key "${value}" OUTPUT_FORMAT HEXADECIMAL)
  if(DEFINED _seen_${kind}_value_${_key})
    message(FATAL_ERROR "${path}: ${value} given twice (${_seen_${kind}_value_${_key}} and ${name})")
  endif()
  if(DEFINED _seen_${kind}_name_${name})
    message(FATAL_ERROR "${path}: name ${name} given twice")
  endif()
  set(_seen_${kind}_value_${_key} "${name}")
  set(_seen_${kind}_name_${name} 1)
endmacro()

read_entries(messages "${MESSAGES}"
  "^MESSAGE\\((0x[0-9A-F]+), (kMsg[A-Za-z0-9]+), \"\"( \"\")*\\)$")
set(msg "// Generated from util/MsgTable.def at build time; do not edit.\n")
string(APPEND msg "// The name of every code of the message catalogue.\n#pragma once\n\n")
string(APPEND msg "typedef unsigned int MessageCode;\n\n")
string(APPEND msg "// A name converts to its MessageCode; a bare number does not convert to a name.\n")
string(APPEND msg "enum MessageName : MessageCode {\n")
foreach(entry IN LISTS messages)
  separate_arguments(entry)
  list(GET entry 0 value)
  list(GET entry 1 name)
  check_unique(msg "${MESSAGES}" ${value} ${name})
  string(APPEND msg "    ${name} = ${value},\n")
endforeach()
string(APPEND msg "};\n")

read_entries(opcodes "${OPCODES}"
  "^OPCODE\\((OPC_[A-Z0-9_]+), (0x[0-9A-F]+), (CACHED|SENT)\\)$")
set(opc "// Generated from ctrl/Opcodes.def at build time; do not edit.\n")
string(APPEND opc "// Opcodes of the firmware's direct commands and the driver's commands.\n")
string(APPEND opc "#pragma once\n\n#include <cstdint>\n\n")
set(cached "")
foreach(entry IN LISTS opcodes)
  separate_arguments(entry)
  list(GET entry 0 name)
  list(GET entry 1 value)
  list(GET entry 2 kind)
  check_unique(opc "${OPCODES}" ${value} ${name})
  string(LENGTH "${value}" width)
  if(NOT width EQUAL 10)
    message(FATAL_ERROR "${OPCODES}: ${name}: an opcode has eight hex digits")
  endif()
  string(APPEND opc "constexpr uint32_t ${name} = ${value}u;\n")
  if(kind STREQUAL "CACHED")
    string(APPEND cached "    case ${name}:\n")
  endif()
endforeach()
string(APPEND opc "\n// True for the commands the read cache may answer again (CACHED); the others are sent every time.\n")
string(APPEND opc "constexpr bool isCachedOpcode(uint32_t opcode)\n{\n    switch (opcode) {\n")
string(APPEND opc "${cached}        return true;\n    default:\n        return false;\n    }\n}\n")

# The codes of the two logs: a code once per log, a name once in both.
read_entries(logcodes "${LOGCODES}"
  "^(APP_LOG|DEBUG_LOG)\\((0x[0-9A-F]+), (k[A-Za-z0-9]+), \"\"\\)$")
set(log "// Generated from util/LogTable.def at build time; do not edit.\n")
string(APPEND log "// The name of every code of the application log's and the debug log's texts.\n#pragma once\n\n")
string(APPEND log "typedef unsigned int LogCode;\n\n")
foreach(entry IN LISTS logcodes)
  separate_arguments(entry)
  list(GET entry 0 kind)
  list(GET entry 1 value)
  list(GET entry 2 name)
  if(kind STREQUAL "APP_LOG" AND NOT name MATCHES "^kLog")
    message(FATAL_ERROR "${LOGCODES}: ${name}: an application log code's name starts with kLog")
  endif()
  if(kind STREQUAL "DEBUG_LOG" AND NOT name MATCHES "^kDbg")
    message(FATAL_ERROR "${LOGCODES}: ${name}: a debug log code's name starts with kDbg")
  endif()
  check_unique(${kind} "${LOGCODES}" ${value} ${name})
  string(APPEND log "constexpr LogCode ${name} = ${value};\n")
endforeach()

# Written only when missing or different, so an unchanged list rebuilds nothing.
file(CONFIGURE OUTPUT "${OUT}/MsgCodes.h" CONTENT "${msg}" @ONLY)
file(CONFIGURE OUTPUT "${OUT}/Opcodes.h" CONTENT "${opc}" @ONLY)
file(CONFIGURE OUTPUT "${OUT}/LogCodes.h" CONTENT "${log}" @ONLY)
