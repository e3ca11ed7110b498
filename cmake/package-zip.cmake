# Makes the release zip from the files built for it and the examples of the source tree,
# the same bytes for the same commit wherever and whenever it runs: the files in one
# folder named after the package, in sorted order, each with the same permissions and the
# time of the commit (SOURCE_DATE_EPOCH when set, else the last commit's time), no owner
# or extra times stored; and SHA256SUMS with the checksum of every other file.
#   cmake -DBUILT_DIR=<package folder of the build> -DSOURCE_DIR=<source> -DSTAGE_DIR=<folder>
#         -DNAME=<package name> -DZIP=<zip program> -DOUTPUT=<zip> -P package-zip.cmake

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
    execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE git_failed ERROR_QUIET)
    if(git_failed OR epoch STREQUAL "")
        # Not a git checkout: a fixed time still gives the same bytes every time.
        set(epoch 315532800)
        message(STATUS "no SOURCE_DATE_EPOCH and no git commit: the zip's files are dated 1980-01-01")
    endif()
endif()
# Zip stores times from 1980 on, in two-second steps.
if(NOT epoch MATCHES "^[0-9]+$" OR epoch LESS 315532800)
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"${epoch}\": give seconds since 1970, from 1980 on")
endif()

# Each file of the package, its name in the zip and where it comes from.
set(names Tarnwick.dll Tarnwick.dll.debug tarnwick-sim.exe tarnwick-sim.exe.debug README.md
          examples/tarnwick.ini)
foreach(name IN LISTS names)
    if(name MATCHES "^examples/")
        set(${name}_from ${SOURCE_DIR}/${name})
    else()
        set(${name}_from ${BUILT_DIR}/${name})
    endif()
endforeach()
file(GLOB scenarios RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/examples/scenarios/*.scenario)
foreach(name IN LISTS scenarios)
    list(APPEND names ${name})
    set(${name}_from ${SOURCE_DIR}/${name})
endforeach()

set(root ${STAGE_DIR}/${NAME})
file(REMOVE_RECURSE ${STAGE_DIR})
file(MAKE_DIRECTORY ${root})
set(sums "")
list(SORT names)
foreach(name IN LISTS names)
    get_filename_component(folder ${root}/${name} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(COPY_FILE ${${name}_from} ${root}/${name})
    file(SHA256 ${root}/${name} sum)
    string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE ${root}/SHA256SUMS "${sums}")
list(APPEND names SHA256SUMS)
list(SORT names)

set(list_file ${STAGE_DIR}/files)
set(entries "")
foreach(name IN LISTS names)
    string(APPEND entries "${NAME}/${name}\n")
endforeach()
file(WRITE ${list_file} "${entries}")

# Zip writes the local time of each file: in UTC it is the same everywhere.
file(GLOB_RECURSE staged LIST_DIRECTORIES true ${root}/*)
foreach(path IN LISTS staged ITEMS ${root})
    if(IS_DIRECTORY ${path})
        file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    else()
        file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
endforeach()
execute_process(COMMAND touch -h -d @${epoch} ${staged} ${root}
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cannot set the time of the files in ${root}")
endif()

# -X: no owner or extra times; -D: no entries for folders (unpacking makes them).
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP} -X -D -q -9 ${OUTPUT} -@
                INPUT_FILE ${list_file} WORKING_DIRECTORY ${STAGE_DIR}
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "zip could not make ${OUTPUT}")
endif()
