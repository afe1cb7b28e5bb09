# The causes-and-cures table of docs/troubleshooting.md, the one list of what a line about a port or a
# module means and what to do, made into the manual page's and the help's markup; or the README's copy
# of the table held to it.
#
#   cmake -DTABLE=PAGE -DFORMAT=man|html -DTEMPLATE=IN -DOUTPUT=OUT -P troubleshooting.cmake
#       writes IN to OUT with its line @QX_CAUSES@ made the table's rows
#   cmake -DTABLE=PAGE -DREADME=README.md -P troubleshooting.cmake
#       fails unless the README's table has the same rows in the same order
#
# A row is "| `what the line says` | what to do |", and the only markup in a cell is `code`.

# The rows below the table's head "| the line says | what to do |", up to the first line that is not a
# row. CMake splits lists at semicolons, and the causes have them: they travel as @SEMICOLON@.
function(read_rows file out)
  file(READ ${file} text)
  string(REPLACE ";" "@SEMICOLON@" text "${text}")
  string(FIND "${text}" "\n| the line says | what to do |\n" head)
  if(head EQUAL -1)
    message(FATAL_ERROR "${file} has no table of causes")
  endif()
  string(SUBSTRING "${text}" ${head} -1 text)
  string(REGEX MATCH "^\n[^\n]*\n[^\n]*\n((\\| `[^`\n]+` \\| [^\n]+ \\|\n)*)" table "${text}")
  string(REGEX MATCHALL "[^\n]+" rows "${CMAKE_MATCH_1}")
  if(NOT rows)
    message(FATAL_ERROR "${file}'s table of causes has no rows")
  endif()
  set(${out} ${rows} PARENT_SCOPE)
endfunction()

# A command is never broken across lines: the spaces in each `code` span become SPACE.
function(keep_code_whole text space out)
  string(REGEX MATCHALL "`[^`]+`" spans "${text}")
  foreach(span IN LISTS spans)
    string(REPLACE " " "${space}" whole "${span}")
    string(REPLACE "${span}" "${whole}" text "${text}")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(html_of text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REGEX REPLACE "`([^`]+)`" "<code>\\1</code>" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Roff: a backslash is \e, a minus sign \-, a double quote \(dq; code is set in bold, unhyphenated (\%).
function(roff_of text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REPLACE "\"" "\\(dq" text "${text}")
  string(REGEX REPLACE "`([^`]+)`" "\\\\fB\\\\%\\1\\\\fR" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

read_rows(${TABLE} rows)

if(DEFINED README)
  read_rows(${README} copy)
  if(NOT rows STREQUAL copy)
    foreach(row IN ZIP_LISTS rows copy)
      if(NOT row_0 STREQUAL row_1)
        string(REPLACE "@SEMICOLON@" ";" row_0 "${row_0}")
        string(REPLACE "@SEMICOLON@" ";" row_1 "${row_1}")
        message(FATAL_ERROR "${README}'s table of causes differs from ${TABLE}'s:\n  ${row_1}\nwhere the table has\n  ${row_0}")
      endif()
    endforeach()
  endif()
  return()
endif()

set(causes "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^\\| `([^`]+)` \\| (.*) \\|$" "\\1" says "${row}")
  string(REGEX REPLACE "^\\| `([^`]+)` \\| (.*) \\|$" "\\2" cure "${row}")
  if(FORMAT STREQUAL "html")
    keep_code_whole("${cure}" "@NBSP@" cure)
    html_of("${says}" says)
    html_of("${cure}" cure)
    string(REPLACE "@NBSP@" "&nbsp;" cure "${cure}")
    string(APPEND causes "<tr><td><code>${says}</code></td><td>${cure}</td></tr>\n")
  elseif(FORMAT STREQUAL "man")
    keep_code_whole("${cure}" "@NBSP@" cure)
    roff_of("${says}" says)
    roff_of("${cure}" cure)
    string(REPLACE "@NBSP@" "\\~" cure "${cure}")
    string(APPEND causes ".TP\n.B \"${says}\"\n\\&${cure}\n")
  else()
    message(FATAL_ERROR "FORMAT is man or html, not '${FORMAT}'")
  endif()
endforeach()
string(REPLACE "@SEMICOLON@" ";" causes "${causes}")
string(STRIP "${causes}" causes)

file(READ ${TEMPLATE} text)
string(FIND "${text}" "@QX_CAUSES@" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${TEMPLATE} has no line @QX_CAUSES@")
endif()
string(REPLACE "@QX_CAUSES@" "${causes}" text "${text}")
file(WRITE ${OUTPUT} "${text}")
