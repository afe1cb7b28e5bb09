# Runs the link check on broken/, a README and a page whose links miss a file, an anchor of another
# page and one of their own, and fails unless the check fails and names each of them and no link that
# resolves (a repeated heading's -1, a heading with code and a link in it, a folder, a site, links in code).
# Usage: cmake -DCHECK=cmake/check-links.cmake -DTREE=tests/docs/broken -P tests/docs/BrokenLinks.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../support/ExpectRefusal.cmake)
expect_refusal(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${TREE} -P ${CHECK}
  SAYS "README.md: docs/missing.md: there is no docs/missing.md"
       "README.md: docs/guide.md#no-such-heading: no heading of docs/guide.md has the anchor #no-such-heading"
       "README.md: #set-up: no heading of README.md has the anchor #set-up"
       "docs/guide.md: picture.png: there is no picture.png"
  NEVER "#the-first-run-1" "#set-up-runsh-and-the-guide" "docs:" "example.org" "nowhere"
        "../README.md#a-page-with-broken-links")
message(STATUS "every broken link named")
