# Runs a program and checks that what it prints on standard output is JSON:
#   cmake -DEXIT=<code> -DFORM=document|lines [-DGET_1=<member> -DIS_1=<value> ...]
#         -P expect-json.cmake -- <program> [args...]
# (EXPECT_n patterns as for expect-run.cmake may be given too).
# FORM document: the whole output is one JSON document, and each top-level member GET_n
# holds the value IS_n (as string(JSON ... GET) gives it). FORM lines: every line is one
# JSON object with an "event" member, and the last line's event is IS_1 when given.

# The run, its exit code and a Windows program where wine cannot run: as expect-run.cmake
# checks them, leaving standard output in `out`.
include(${CMAKE_CURRENT_LIST_DIR}/expect-run.cmake)
# Windows programs end their lines with CR LF.
string(REPLACE "\r" "" out "${out}")

if(FORM STREQUAL "document")
    string(JSON type ERROR_VARIABLE problem TYPE "${out}")
    if(problem OR NOT type STREQUAL "OBJECT")
        message(FATAL_ERROR "not one JSON object (${problem}); it printed:\n${out}")
    endif()
    foreach(n RANGE 1 9)
        if(DEFINED GET_${n})
            string(JSON value ERROR_VARIABLE problem GET "${out}" ${GET_${n}})
            if(problem)
                message(FATAL_ERROR "${GET_${n}}: ${problem}; it printed:\n${out}")
            elseif(NOT value STREQUAL "${IS_${n}}")
                message(FATAL_ERROR "${GET_${n}} is '${value}', expected '${IS_${n}}'")
            endif()
        endif()
    endforeach()
elseif(FORM STREQUAL "lines")
    if(out STREQUAL "")
        message(FATAL_ERROR "no line printed:\n${err}")
    endif()
    # Line by line with string(FIND): as list items, JSON's brackets and semicolons would
    # not keep the lines whole.
    set(rest "${out}")
    while(NOT rest STREQUAL "")
        string(FIND "${rest}" "\n" end)
        if(end EQUAL -1)
            set(line "${rest}")
            set(rest "")
        else()
            string(SUBSTRING "${rest}" 0 ${end} line)
            math(EXPR next "${end} + 1")
            string(SUBSTRING "${rest}" ${next} -1 rest)
        endif()
        string(JSON event ERROR_VARIABLE problem GET "${line}" event)
        if(problem)
            message(FATAL_ERROR "not a JSON object with an event (${problem}):\n${line}")
        endif()
    endwhile()
    if(DEFINED IS_1 AND NOT event STREQUAL IS_1)
        message(FATAL_ERROR "the last event is '${event}', expected '${IS_1}'")
    endif()
else()
    message(FATAL_ERROR "expect-json: FORM must be document or lines")
endif()
message(STATUS "exit code ${code} and JSON as expected")
