# Runs the link check on broken/, a README and a page whose links miss a file, an anchor of another
# page and one of their own, and fails unless the check fails and names each of them and no link that
# resolves (a repeated heading's -1, a heading with code and a link in it, a folder, a site, links in code).
# Usage: cmake -DCHECK=scripts/check-links.cmake -DTREE=tests/docs/broken -P tests/docs/BrokenLinks.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${TREE} -P ${CHECK}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
# CMake wraps a long message: words compared, not lines.
string(REGEX REPLACE "[ \t\n]+" " " said "${out}${err}")
if(status EQUAL 0)
  message(FATAL_ERROR "the check passed a tree of broken links: ${said}")
endif()
foreach(expected
    "README.md: docs/missing.md: there is no docs/missing.md"
    "README.md: docs/guide.md#no-such-heading: no heading of docs/guide.md has the anchor #no-such-heading"
    "README.md: #set-up: no heading of README.md has the anchor #set-up"
    "docs/guide.md: picture.png: there is no picture.png")
  string(FIND "${said}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not say: ${expected}\nit said: ${said}")
  endif()
endforeach()
foreach(resolves "#the-first-run-1" "#set-up-runsh-and-the-guide" "docs:" "example.org" "nowhere"
    "../README.md#a-page-with-broken-links")
  string(FIND "${said}" "${resolves}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the check refused a link that resolves, ${resolves}: ${said}")
  endif()
endforeach()
message(STATUS "every broken link named")
