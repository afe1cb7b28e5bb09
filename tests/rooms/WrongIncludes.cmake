# Runs the include check on wrong/, a tree whose files reach rooms they may not, in both forms of an
# include, and fails unless the check fails and names each of them, and no allowed include. (A "../"
# include cannot stand in the tree: the check of the whole source tree would refuse it there.)
# Usage: cmake -DCHECK=cmake/check-includes.cmake -DTREE=tests/rooms/wrong -P tests/rooms/WrongIncludes.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../support/ExpectRefusal.cmake)
expect_refusal(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${TREE} -P ${CHECK}
  SAYS "measure/ReachesTheWindow.cpp: includes \"app/Form1.h\", but measure/ may use only port"
       "port/ReachesTheModel.h: includes \"sim/SimBench.h\", but port/ may use no other room"
       "startup/ReachesTheSettings.cpp: includes \"settings/Settings.h\", but startup/ may use no other room"
  NEVER "\"measure/CounterPoll.h\"" "\"port/PortLib.h\"" "\"cstdint\"" "\"startup/StandardDescriptors.h\"")
message(STATUS "every wrong include named")
