# Runs the include check on wrong/, a tree whose files reach rooms they may not, in both forms of an
# include, and fails unless the check fails and names each of them, and no allowed include. (A "../"
# include cannot stand in the tree: the check of the whole source tree would refuse it there.)
# Usage: cmake -DCHECK=scripts/check-includes.cmake -DTREE=tests/rooms/wrong -P tests/rooms/WrongIncludes.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${TREE} -P ${CHECK}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
# CMake wraps a long message: words compared, not lines.
string(REGEX REPLACE "[ \t\n]+" " " said "${out}${err}")
if(status EQUAL 0)
  message(FATAL_ERROR "the check passed a tree of wrong includes: ${said}")
endif()
foreach(expected
    "measure/ReachesTheWindow.cpp: includes \"app/Form1.h\", but measure/ may use only port"
    "port/ReachesTheModel.h: includes \"sim/SimBench.h\", but port/ may use no other room")
  string(FIND "${said}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not say: ${expected}\nit said: ${said}")
  endif()
endforeach()
foreach(allowed "measure/CounterPoll.h" "port/PortLib.h" "cstdint")
  string(FIND "${said}" "\"${allowed}\"" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the check refused an allowed include, ${allowed}: ${said}")
  endif()
endforeach()
message(STATUS "every wrong include named")
