# The release package, for operators on Windows:
#   cmake --build --preset win32 --target package
# makes Tarnwick-<version>-win32.zip with
#   Tarnwick.dll         without its debugging information,
#   Tarnwick.dll.debug   that information, for reading a crash report (the DLL names it),
#   tarnwick-sim.exe     the simulator and settings checker,
#   README.md            the operators' part of the repository's README,
#   examples/            the example settings and scenarios.
set(package_dir ${CMAKE_BINARY_DIR}/package)
set(package_dll ${package_dir}/Tarnwick.dll)
set(package_symbols ${package_dir}/Tarnwick.dll.debug)
set(package_readme ${package_dir}/README.md)
file(MAKE_DIRECTORY ${package_dir})
add_custom_command(
    OUTPUT ${package_dll} ${package_symbols}
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:Tarnwick> ${package_symbols}
    COMMAND ${CMAKE_OBJCOPY} --strip-all $<TARGET_FILE:Tarnwick> ${package_dll}
    COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=Tarnwick.dll.debug ${package_dll}
    WORKING_DIRECTORY ${package_dir}
    DEPENDS Tarnwick
    COMMENT "Splitting Tarnwick.dll into the DLL that ships and its debugging information"
    VERBATIM)
add_custom_command(
    OUTPUT ${package_readme}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/README.md -DOUTPUT=${package_readme}
            -DVERSION=${TARNWICK_PLUGIN_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/operator-readme.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/operator-readme.cmake
    COMMENT "Writing the operators' README"
    VERBATIM)
add_custom_target(package_files ALL DEPENDS ${package_dll} ${package_symbols} ${package_readme})

install(FILES ${package_dll} ${package_symbols} ${package_readme} $<TARGET_FILE:tarnwick-sim>
        DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/examples/tarnwick.ini DESTINATION examples)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/scenarios/ DESTINATION examples/scenarios
        FILES_MATCHING PATTERN "*.scenario")
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Tarnwick)
set(CPACK_PACKAGE_VERSION ${TARNWICK_PLUGIN_VERSION})
set(package_name Tarnwick-${TARNWICK_PLUGIN_VERSION}-win32)
set(CPACK_PACKAGE_FILE_NAME ${package_name})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
# Builds the package and checks the zip, natively (no emulator involved).
add_test(NAME package
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                 -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DPACKAGE=${package_name}
                 -DOBJDUMP=${CMAKE_OBJDUMP} -P ${PROJECT_SOURCE_DIR}/cmake/check-package.cmake)
