# What every part of the tree is built with: the test framework, warnings and sanitizers,
# and the functions the folders' CMakeLists.txt use to declare parts, programs and tests.

if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    include(${CMAKE_CURRENT_LIST_DIR}/i386-runner.cmake)
endif()

# ---------------------------------------------------------------------------
# GoogleTest
# Linux: Debian's prebuilt i386 libraries (the toolchain file points the search at
# the i386 multiarch folder). Windows: built here from Debian's source package and
# linked statically; it is added before the warning flags below so they stay ours.
if(WIN32)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
    find_package(GTest REQUIRED)
endif()

# ---------------------------------------------------------------------------
# Settings for everything this project compiles from here on.
add_compile_options(-Wall -Wextra)

# Sanitizers for the checking build, e.g. TARNWICK_SANITIZE=address,undefined.
# Any finding stops the program, so a test cannot pass over one.
set(TARNWICK_SANITIZE "" CACHE STRING "Sanitizers to build with (-fsanitize=...), empty for none")
if(TARNWICK_SANITIZE)
    add_compile_options(-fsanitize=${TARNWICK_SANITIZE} -fno-omit-frame-pointer
                        -fno-sanitize-recover=all)
    # UBSan's check of dynamic types reads type information, which the plugin's classes
    # do not carry (they are built as the DLL is, without it).
    if(TARNWICK_SANITIZE MATCHES "undefined")
        add_compile_options(-fno-sanitize=vptr)
    endif()
    add_link_options(-fsanitize=${TARNWICK_SANITIZE})
endif()

# The fuzz build (tools/fuzz, clang only): every part is instrumented for libFuzzer's
# coverage, and the fuzz programs link its driver (fuzz/CMakeLists.txt).
option(TARNWICK_FUZZ "Build the fuzz targets with libFuzzer (clang)" OFF)
# clang's UBSan also checks that a function is called through a pointer of its own type;
# the plugin calls bhs.dll and the server's routines through types of its own by design
# (foreign code, the stand-in's models), so that check says nothing here.
if(TARNWICK_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link -fno-sanitize=function)
endif()

if(WIN32)
    # No runtime DLLs (libstdc++, libgcc, libwinpthread) next to our programs:
    # they must run from the build folder under wine and on a bare Windows.
    add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-static>)
endif()

# The same commit gives the same bytes wherever and whenever it is built, so anyone can
# check that a DLL was built from its source (tools/release). Paths in the binaries and
# their debugging information (__FILE__, the sources' and the build's folders) are written
# relative to the source tree, and the build folder, whatever its name, as `build`; the
# build folder's mapping is given last, so it wins where it lies inside the source tree.
# Every preset uses them, so the tests run what ships.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
if(WIN32)
    # No time of linking in the PE headers or the export table.
    add_link_options(-Wl,--no-insert-timestamp)
endif()

# The plugin throws nothing, asks no type at run time and runs on the server's one thread:
# without these the C++ runtime's unwinder, type information and thread support
# (winpthread, with its dozens of KERNEL32 imports) come into the DLL. Every build compiles
# the plugin's parts with them, so the Linux tests run the code the DLL runs.
set(TARNWICK_PLUGIN_OPTIONS -fno-exceptions -fno-rtti -fno-threadsafe-statics)

# The plugin's version, in the plugin record SSGM shows and in the release package's name.
set(TARNWICK_PLUGIN_VERSION ${PROJECT_VERSION})

# ---------------------------------------------------------------------------
# The parts and their arrows, from layers.txt: TARNWICK_USES_<part> lists the parts a part
# may use.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/layers.txt)
file(STRINGS ${PROJECT_SOURCE_DIR}/layers.txt layer_lines REGEX "^[A-Za-z0-9_/.-]+:")
# A part inside another part's folder is named by its path (sim/match); its target and
# variables take the path with underscores (tarnwick_sim_match).
foreach(line IN LISTS layer_lines)
    string(REGEX REPLACE "^([^:]+):.*$" "\\1" part "${line}")
    string(REGEX REPLACE "^[^:]+:(.*)$" "\\1" uses "${line}")
    string(REGEX REPLACE "#.*$" "" uses "${uses}")
    separate_arguments(uses UNIX_COMMAND "${uses}")
    string(REPLACE "/" "_" part "${part}")
    string(REPLACE "/" "_" uses "${uses}")
    set(TARNWICK_USES_${part} ${uses})
endforeach()

# Sources of one folder pattern, without the other platform's files
# (`*_win32.cpp` builds only for Windows, `*_posix.cpp` only elsewhere).
function(tarnwick_sources out)
    file(GLOB found CONFIGURE_DEPENDS ${ARGN})
    if(WIN32)
        list(FILTER found EXCLUDE REGEX "_posix\\.cpp$")
    else()
        list(FILTER found EXCLUDE REGEX "_win32\\.cpp$")
    endif()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# One part of the tree, from the sources of its folder: the static library
# tarnwick_<part> (an interface library when the part is headers only), linked with
# exactly the parts that layers.txt lets it use. Headers are included from the root.
#   tarnwick_part(part [EXCLUDE file...])   files of the folder that are not the part's
function(tarnwick_part part)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXCLUDE")
    string(REPLACE "/" "_" part "${part}")
    tarnwick_sources(sources ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(excluded IN LISTS arg_EXCLUDE)
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
    endforeach()
    set(target tarnwick_${part})
    if(sources)
        add_library(${target} STATIC ${sources})
        set(scope PUBLIC)
    else()
        add_library(${target} INTERFACE)
        set(scope INTERFACE)
    endif()
    target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR})
    foreach(used IN LISTS TARNWICK_USES_${part})
        target_link_libraries(${target} ${scope} tarnwick_${used})
    endforeach()
endfunction()

# A part of the plugin: built with the plugin's options, since the DLL is made of these.
function(tarnwick_plugin_part part)
    tarnwick_part(${part})
    get_target_property(type tarnwick_${part} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
        target_compile_options(tarnwick_${part} PRIVATE ${TARNWICK_PLUGIN_OPTIONS})
    endif()
endfunction()

# Registers a test that runs a program target. Windows programs run through
# cmake/wine-run, which exits with 77 where wine cannot run 32-bit programs:
# such a test is reported as skipped, not passed.
function(tarnwick_add_test name target)
    add_test(NAME ${name} COMMAND ${target} ${ARGN})
    if(WIN32)
        set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
    endif()
endfunction()

# Links a GoogleTest program (gtest_main provides main) and, on Windows, makes
# it fully static.
function(tarnwick_test_program name)
    target_link_libraries(${name} PRIVATE GTest::gmock GTest::gtest_main)
    if(WIN32)
        target_link_options(${name} PRIVATE -static-libgcc -static-libstdc++)
    endif()
endfunction()

# A program that lays out a server image in 0x401000..0x870000 (the stand-in's). On
# Windows that range is the start of the program's own image: it is linked at the
# server's image base and never relocated, and the stand-in's array for the range is the
# first thing in .text. Linux programs map the range at run time instead.
function(tarnwick_server_image_program name)
    if(WIN32)
        target_link_options(${name} PRIVATE -Wl,--image-base,0x400000 -Wl,--disable-dynamicbase)
    endif()
endfunction()

# A version resource for a Windows program or DLL, which Explorer's Properties, the plugin
# host and admin scripts read: the project's version, and names of the file and the
# product. One template (cmake/version.rc.in) serves every binary; windres compiles it.
#   tarnwick_version_resource(target DESCRIPTION text)
function(tarnwick_version_resource target)
    if(NOT WIN32)
        return()
    endif()
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION" "")
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        set(TARNWICK_RC_FILE_TYPE VFT_APP)
    else()
        set(TARNWICK_RC_FILE_TYPE VFT_DLL)
    endif()
    # Four numbers for the fixed part, the missing ones 0 (1.0 is 1.0.0.0).
    set(numbers ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH}
                ${PROJECT_VERSION_TWEAK} 0 0 0 0)
    list(SUBLIST numbers 0 4 numbers)
    list(JOIN numbers "," TARNWICK_RC_VERSION_NUMBERS)
    set(TARNWICK_RC_VERSION ${TARNWICK_PLUGIN_VERSION})
    set(TARNWICK_RC_TARGET ${target})
    set(TARNWICK_RC_DESCRIPTION "${arg_DESCRIPTION}")
    file(READ ${PROJECT_SOURCE_DIR}/cmake/version.rc.in template)
    string(CONFIGURE "${template}" resource @ONLY)
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
    set(object ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.res.obj)
    file(GENERATE OUTPUT ${rc} CONTENT "${resource}")
    add_custom_command(
        OUTPUT ${object}
        COMMAND ${CMAKE_RC_COMPILER} --input-format=rc --output-format=coff -i ${rc} -o ${object}
        DEPENDS ${rc} ${PROJECT_SOURCE_DIR}/cmake/version.rc.in
        COMMENT "Compiling the version resource of ${target}"
        VERBATIM)
    set_source_files_properties(${object} PROPERTIES EXTERNAL_OBJECT ON GENERATED ON)
    target_sources(${target} PRIVATE ${object})
endfunction()
