# Builds the release package and checks that its zip holds exactly the files it should,
# each the same as the one built or in the source tree; that the DLL ships without its
# debugging information, which ships beside it; and that the README is the operators' and
# refers to no section it does not hold:
#   cmake -DBUILD_DIR=<win32 build> -DSOURCE_DIR=<source> -DPACKAGE=<name> -DOBJDUMP=<objdump>
#         -P check-package.cmake
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target package
                RESULT_VARIABLE built OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT built EQUAL 0)
    message(FATAL_ERROR "building the package failed:\n${log}")
endif()
set(zip ${BUILD_DIR}/${PACKAGE}.zip)
if(NOT EXISTS ${zip})
    message(FATAL_ERROR "${zip} was not made:\n${log}")
endif()

set(unpacked ${BUILD_DIR}/package-check)
file(REMOVE_RECURSE ${unpacked})
file(ARCHIVE_EXTRACT INPUT ${zip} DESTINATION ${unpacked})
file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${unpacked}/${PACKAGE} ${unpacked}/*)

# Each file of the package, and where its content comes from.
set(expected Tarnwick.dll Tarnwick.dll.debug tarnwick-sim.exe README.md examples/tarnwick.ini)
set(Tarnwick.dll_from ${BUILD_DIR}/package/Tarnwick.dll)
set(Tarnwick.dll.debug_from ${BUILD_DIR}/package/Tarnwick.dll.debug)
set(tarnwick-sim.exe_from ${BUILD_DIR}/tarnwick-sim.exe)
set(README.md_from ${BUILD_DIR}/package/README.md)
set(examples/tarnwick.ini_from ${SOURCE_DIR}/examples/tarnwick.ini)
file(GLOB scenarios RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/examples/scenarios/*.scenario)
if(NOT scenarios)
    message(FATAL_ERROR "no example scenarios in ${SOURCE_DIR}/examples/scenarios")
endif()
foreach(scenario IN LISTS scenarios)
    list(APPEND expected ${scenario})
    set(${scenario}_from ${SOURCE_DIR}/${scenario})
endforeach()

list(SORT expected)
list(SORT found)
if(NOT found STREQUAL expected)
    string(REPLACE ";" "\n  " found_text "${found}")
    string(REPLACE ";" "\n  " expected_text "${expected}")
    message(FATAL_ERROR "${zip} holds\n  ${found_text}\ninstead of\n  ${expected_text}")
endif()
foreach(file IN LISTS expected)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${unpacked}/${PACKAGE}/${file}
                            ${${file}_from}
                    RESULT_VARIABLE different)
    if(different)
        message(FATAL_ERROR "${file} in the package differs from ${${file}_from}")
    endif()
endforeach()

# The DLL: the same exports, no debugging sections, and the name of the file that has them.
set(dll ${unpacked}/${PACKAGE}/Tarnwick.dll)
execute_process(COMMAND ${OBJDUMP} -h -p ${dll} OUTPUT_VARIABLE dll_dump RESULT_VARIABLE dumped)
if(NOT dumped EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${dll}")
endif()
if(dll_dump MATCHES "[ \t]\\.debug_")
    message(FATAL_ERROR "Tarnwick.dll in the package still has debugging sections")
endif()
if(NOT dll_dump MATCHES "\\.gnu_debuglink")
    message(FATAL_ERROR "Tarnwick.dll in the package does not name its debugging information")
endif()
foreach(export Create_Script DllMain SSGM_Check_Version SSGM_Plugin_Load SSGM_Plugin_Unload
               Set_Request_Destroy_Func Set_Script_Commands)
    if(NOT dll_dump MATCHES "\\] ${export}\n")
        message(FATAL_ERROR "Tarnwick.dll in the package does not export ${export}")
    endif()
endforeach()
execute_process(COMMAND ${OBJDUMP} -h ${unpacked}/${PACKAGE}/Tarnwick.dll.debug
                OUTPUT_VARIABLE symbols_dump)
if(NOT symbols_dump MATCHES "\\.debug_info")
    message(FATAL_ERROR "Tarnwick.dll.debug in the package holds no debugging information")
endif()

# The README speaks to operators: nothing of the repository's folders and commands.
file(READ ${unpacked}/${PACKAGE}/README.md readme)
foreach(developers_word "## For developers" "tools/" "tests/" "scripts/" "build/" "cmake")
    string(FIND "${readme}" "${developers_word}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "the package's README speaks of \"${developers_word}\"")
    endif()
endforeach()

# Every section the README sends the reader to ('under "Settings"', 'see "Running ..."') is
# one of its own: the developers' part is not in the package.
string(REGEX MATCHALL "\n#+ [^\n]+" headings "\n${readme}")
list(TRANSFORM headings REPLACE "^\n#+ " "")
string(REGEX REPLACE "[ \t\r\n]+" " " flat "${readme}")
string(REGEX MATCHALL "(under|see|in the section) \"[^\"]+\"" references "${flat}")
foreach(reference IN LISTS references)
    string(REGEX REPLACE "^[a-z ]+ \"(.*)\"$" "\\1" section "${reference}")
    list(FIND headings "${section}" found_at)
    if(found_at EQUAL -1)
        message(FATAL_ERROR "the package's README refers to \"${section}\", a section it does "
                            "not hold")
    endif()
endforeach()

file(REMOVE_RECURSE ${unpacked})
list(LENGTH expected count)
message(STATUS "${zip}: the ${count} files, as built")
