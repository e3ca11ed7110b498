# Lays out a folder as an operator's copy of the release package might be, in a folder
# whose name has a non-ASCII letter (FOLDER), and then runs the simulator given after "--"
# through expect-run.cmake (EXIT and EXPECT_n as there):
#   cmake -DSOURCE_DIR=<tree> -DDLL=<Tarnwick.dll> -DFOLDER=<folder> -DEXIT=0 ...
#         -P play-in-non-ascii-folder.cmake -- <program> play <FOLDER/examples/scenarios/...>
# FOLDER gets Tarnwick.dll, examples/tarnwick.ini and examples/scenarios/remote_limit.scenario;
# it is removed again when the run went as expected. FORM and PAGE: see below.
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}/examples/scenarios")
file(COPY "${DLL}" DESTINATION "${FOLDER}")
file(COPY "${SOURCE_DIR}/examples/tarnwick.ini" DESTINATION "${FOLDER}/examples")
file(COPY "${SOURCE_DIR}/examples/scenarios/remote_limit.scenario"
     DESTINATION "${FOLDER}/examples/scenarios")

# Wine reads Unix file names and the command line by the locale's character set.
set(ENV{LC_ALL} C.UTF-8)
# With FORM (document or lines) its standard output is checked as expect-json.cmake does.
if(DEFINED FORM)
    include(${CMAKE_CURRENT_LIST_DIR}/expect-json.cmake)
else()
    include(${CMAKE_CURRENT_LIST_DIR}/expect-run.cmake)
endif()
# PAGE: a file the run wrote (a web page, which declares UTF-8), which must hold the
# folder's name in UTF-8, as this script (a UTF-8 file) writes it.
if(DEFINED PAGE)
    get_filename_component(name "${FOLDER}" NAME)
    file(READ "${PAGE}" page)
    string(FIND "${page}" "${name}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "${PAGE} does not hold '${name}' in UTF-8:\n${page}")
    endif()
endif()
file(REMOVE_RECURSE "${FOLDER}")
