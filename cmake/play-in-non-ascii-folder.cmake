# Lays out a folder as an operator's copy of the release package might be, in a folder
# whose name has a non-ASCII letter (FOLDER), and then runs the simulator given after "--"
# through expect-run.cmake (EXIT and EXPECT_n as there):
#   cmake -DSOURCE_DIR=<tree> -DDLL=<Tarnwick.dll> -DFOLDER=<folder> -DEXIT=0 ...
#         -P play-in-non-ascii-folder.cmake -- <program> play <FOLDER/examples/scenarios/...>
# FOLDER gets Tarnwick.dll, examples/tarnwick.ini and examples/scenarios/remote_limit.scenario;
# it is removed again when the run went as expected.
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}/examples/scenarios")
file(COPY "${DLL}" DESTINATION "${FOLDER}")
file(COPY "${SOURCE_DIR}/examples/tarnwick.ini" DESTINATION "${FOLDER}/examples")
file(COPY "${SOURCE_DIR}/examples/scenarios/remote_limit.scenario"
     DESTINATION "${FOLDER}/examples/scenarios")

# Wine reads Unix file names and the command line by the locale's character set.
set(ENV{LC_ALL} C.UTF-8)
include(${CMAKE_CURRENT_LIST_DIR}/expect-run.cmake)
file(REMOVE_RECURSE "${FOLDER}")
