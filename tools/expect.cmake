# SPDX-License-Identifier: Apache-2.0
# Runs qxapp once and checks its exit status and what it wrote:
#   cmake -DQXAPP=<exe> -DEXIT=<status> [-DSTDOUT=<regex> | -DSTDOUT_FILE=<file>]
#         [-DSTDERR=<regex>] [-DENV=<NAME=VALUE;...>]
#         [-DJSON=<json> -DCHECK=<python3;cli_check.py> -DNAME=<name>]
#         -P expect.cmake -- <qxapp arguments>
# qxapp runs with LC_ALL=C unless ENV says otherwise. STDOUT_FILE must match
# standard output exactly; a regex is matched against its stream without the
# final newline. JSON: standard output must be one JSON object equal to it
# (checked by cli_check.py; a STDOUT regex may be given as well). A stream
# with nothing expected of it must stay empty.
# An argument <empty> stands for an empty one, which a CMake list cannot carry.
# Each argument reaches qxapp as a quoted variable reference, so that empty
# ones and ones with any bytes arrive unchanged.
set(args)
set(run "execute_process(COMMAND \"\${CMAKE_COMMAND}\" -E env LC_ALL=C \${ENV} \"\${QXAPP}\"")
set(after_separator OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(after_separator)
    set(arg "${CMAKE_ARGV${i}}")
    if(arg STREQUAL "<empty>")
      set(arg "")
    endif()
    list(LENGTH args n)
    set(arg${n} "${arg}")
    string(APPEND run " \"\${arg${n}}\"")
    list(APPEND args "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(after_separator ON)
  endif()
endforeach()
cmake_language(EVAL CODE
  "${run} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)")

set(failures)
if(NOT status STREQUAL EXIT)
  list(APPEND failures "exit status ${status}, expected ${EXIT}")
endif()

function(check_stream stream text regex)
  string(REGEX REPLACE "\n$" "" line "${text}")
  if(NOT regex STREQUAL "")
    if(NOT line MATCHES "${regex}")
      set(failures ${failures} "${stream} does not match '${regex}'" PARENT_SCOPE)
    endif()
  elseif(NOT text STREQUAL "")
    set(failures ${failures} "${stream} is not empty" PARENT_SCOPE)
  endif()
endfunction()

if(DEFINED STDOUT_FILE)
  file(READ "${STDOUT_FILE}" expected)
  if(NOT out STREQUAL expected)
    list(APPEND failures "stdout differs from ${STDOUT_FILE}")
  endif()
elseif("${JSON}" STREQUAL "" OR NOT "${STDOUT}" STREQUAL "")  # else the JSON check stands for it
  check_stream(stdout "${out}" "${STDOUT}")
endif()
check_stream(stderr "${err}" "${STDERR}")

if(NOT "${JSON}" STREQUAL "")
  set(output "${NAME}.stdout")
  file(WRITE "${output}" "${out}")
  execute_process(COMMAND ${CHECK} json "${JSON}" "${output}"
    RESULT_VARIABLE parsed ERROR_VARIABLE why)
  if(NOT parsed EQUAL 0)
    list(APPEND failures "${why}")
  endif()
endif()

if(failures)
  list(JOIN failures "\n  " report)
  list(JOIN args " " command)
  message(FATAL_ERROR "qxapp ${command}\n  ${report}\n--- stdout\n${out}--- stderr\n${err}")
endif()
