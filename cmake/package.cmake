# The release package, for operators on Windows:
#   cmake --build --preset win32 --target package
# makes Tarnwick-<version>-win32.zip with
#   Tarnwick.dll             without its debugging information,
#   Tarnwick.dll.debug       that information, for reading a crash report (the DLL names it),
#   tarnwick-sim.exe         the simulator and settings checker, split the same way,
#   tarnwick-sim.exe.debug   its debugging information,
#   README.md                the operators' part of the repository's README,
#   examples/                the example settings and scenarios,
#   SHA256SUMS               the checksum of every other file, as `sha256sum -c` reads it.
# The zip is made by cmake/package-zip.cmake, byte for byte the same for the same commit
# (tools/release checks that).
set(package_name Tarnwick-${TARNWICK_PLUGIN_VERSION}-win32)
set(package_dir ${CMAKE_BINARY_DIR}/package)
set(package_readme ${package_dir}/README.md)
file(MAKE_DIRECTORY ${package_dir})

find_program(TARNWICK_ZIP zip)
if(NOT TARNWICK_ZIP)
    message(FATAL_ERROR "zip makes the release package: run tools/setup")
endif()

# A binary as it ships: package/<file> without its debugging information, which goes into
# package/<file>.debug, named by the binary (.gnu_debuglink) so a debugger finds it beside.
# objcopy writes the time into the PE headers it writes, unless SOURCE_DATE_EPOCH gives
# one: 0, as the linker leaves it.
function(tarnwick_package_binary target file)
    set(shipped ${package_dir}/${file})
    set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY})
    add_custom_command(
        OUTPUT ${shipped} ${shipped}.debug
        COMMAND ${objcopy} --only-keep-debug $<TARGET_FILE:${target}> ${file}.debug
        COMMAND ${objcopy} --strip-all $<TARGET_FILE:${target}> ${file}
        COMMAND ${objcopy} --add-gnu-debuglink=${file}.debug ${file}
        WORKING_DIRECTORY ${package_dir}
        DEPENDS ${target}
        COMMENT "Splitting ${file} into the file that ships and its debugging information"
        VERBATIM)
endfunction()
tarnwick_package_binary(Tarnwick Tarnwick.dll)
tarnwick_package_binary(tarnwick-sim tarnwick-sim.exe)

add_custom_command(
    OUTPUT ${package_readme}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/README.md -DOUTPUT=${package_readme}
            -DVERSION=${TARNWICK_PLUGIN_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/operator-readme.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/operator-readme.cmake
    COMMENT "Writing the operators' README"
    VERBATIM)
set(package_built ${package_dir}/Tarnwick.dll ${package_dir}/Tarnwick.dll.debug
                  ${package_dir}/tarnwick-sim.exe ${package_dir}/tarnwick-sim.exe.debug
                  ${package_readme})
add_custom_target(package_files ALL DEPENDS ${package_built})

# A build folder configured when CPack made the zip still holds its configuration, and
# CMake keeps the name `package` for CPack while it is there.
file(REMOVE ${CMAKE_BINARY_DIR}/CPackConfig.cmake ${CMAKE_BINARY_DIR}/CPackSourceConfig.cmake)
# The zip is made again on every build of `package`: the time of its entries comes from
# the commit, which can change while no file does.
add_custom_target(package
    COMMAND ${CMAKE_COMMAND} -DBUILT_DIR=${package_dir} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DSTAGE_DIR=${CMAKE_BINARY_DIR}/package-zip -DNAME=${package_name}
            -DZIP=${TARNWICK_ZIP} -DOUTPUT=${CMAKE_BINARY_DIR}/${package_name}.zip
            -P ${PROJECT_SOURCE_DIR}/cmake/package-zip.cmake
    DEPENDS package_files
    COMMENT "Making ${package_name}.zip"
    VERBATIM)

# Builds the package and checks the zip, natively (no emulator involved).
add_test(NAME package
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                 -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DPACKAGE=${package_name}
                 -DOBJDUMP=${CMAKE_OBJDUMP} -P ${PROJECT_SOURCE_DIR}/cmake/check-package.cmake)
