# Compiles SOURCE with the include folders that one library gives its users, and fails unless the compiler
# refuses it for want of the header MISSING: a room's include root exposes that room alone, so a wrong
# include does not compile, whatever the text check says.
# Usage: cmake -DCOMPILER=c++ -DINCLUDES="dir;dir" -DSOURCE=file.cpp -DMISSING=room/File.h -P this file
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../support/ExpectRefusal.cmake)
set(flags "")
foreach(dir IN LISTS INCLUDES)
  list(APPEND flags "-I${dir}")
endforeach()
get_filename_component(name ${SOURCE} NAME)
expect_refusal(COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${flags} ${SOURCE}
  SAYS "${name}:3:10: fatal error: ${MISSING}: No such file or directory"
  NEVER "${name}:2:10")
message(STATUS "${MISSING} not found from ${name}")
