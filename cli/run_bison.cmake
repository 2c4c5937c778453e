# Build step (cmake -P): runs bison on the generated grammar and stops the build
# when its conflict counts differ from the ones the grammar declares.
# Usage: cmake -DBISON=bison -DGRAMMAR=grammar.y -DCONFLICTS=grammar.conflicts
#              -DOUT_CPP=grammar.cpp -DOUT_H=grammar.h -P run_bison.cmake
cmake_minimum_required(VERSION 3.18)

file(READ "${CONFLICTS}" expected)
string(STRIP "${expected}" expected)
execute_process(COMMAND "${BISON}" -Wno-other -o "${OUT_CPP}" "--defines=${OUT_H}" "${GRAMMAR}"
  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "bison failed:\n${out}${err}")
endif()
set(sr 0)
set(rr 0)
if(err MATCHES "([0-9]+) shift/reduce conflict")
  set(sr "${CMAKE_MATCH_1}")
endif()
if(err MATCHES "([0-9]+) reduce/reduce conflict")
  set(rr "${CMAKE_MATCH_1}")
endif()
if(NOT "${sr} ${rr}" STREQUAL "${expected}")
  file(REMOVE "${OUT_CPP}" "${OUT_H}")
  message(FATAL_ERROR "grammar conflicts changed: found ${sr} shift/reduce and ${rr} "
    "reduce/reduce, the grammar declares ${expected}\n${err}")
endif()
