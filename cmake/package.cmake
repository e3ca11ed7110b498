# The release package, for operators on Windows:
#   cmake --build --preset win32 --target package
# makes Tarnwick-<version>-win32.zip with Tarnwick.dll, tarnwick-sim.exe, the README and
# the examples (settings and scenarios). The version is the plugin's own.
install(FILES $<TARGET_FILE:Tarnwick> $<TARGET_FILE:tarnwick-sim> ${PROJECT_SOURCE_DIR}/README.md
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
                 -P ${PROJECT_SOURCE_DIR}/cmake/check-package.cmake)
