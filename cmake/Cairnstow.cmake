# Helpers that make every target of the system the same way.
include_guard(GLOBAL)

# Libraries and programs in the program folder find their neighbours there;
# plug-ins one folder down find them in the folder above.
set(CW_RPATH_PROGRAM "$ORIGIN")
set(CW_RPATH_PLUGIN "$ORIGIN/..")

# cw_library(<name> SOURCES <files...> [PUBLIC_INCLUDE <dirs...>] [LINKS <targets...>])
# A shared library lib<name>.so in the program folder.
function(cw_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_INCLUDE;LINKS" ${ARGN})
    add_library(${name} SHARED ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${ARG_PUBLIC_INCLUDE})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    set_target_properties(${name} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${CW_PROGRAM_DIR}
        BUILD_RPATH "${CW_RPATH_PROGRAM}"
        INSTALL_RPATH "${CW_RPATH_PROGRAM}")
endfunction()

# cw_plugin(<name> FOLDER <File|UI|other> SOURCES <files...> [LINKS <targets...>])
# A plug-in <FOLDER>/<name>.so, loaded with dlopen by absolute path.
function(cw_plugin name)
    cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;LINKS" ${ARGN})
    add_library(${name} MODULE ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
    set_target_properties(${name} PROPERTIES
        PREFIX "" SUFFIX ".so"
        LIBRARY_OUTPUT_DIRECTORY ${CW_PROGRAM_DIR}/${ARG_FOLDER}
        BUILD_RPATH "${CW_RPATH_PLUGIN}"
        INSTALL_RPATH "${CW_RPATH_PLUGIN}")
endfunction()

# cw_program(<name> SOURCES <files...> [LINKS <targets...>])
function(cw_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
    set_target_properties(${name} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CW_PROGRAM_DIR}
        BUILD_RPATH "${CW_RPATH_PROGRAM}"
        INSTALL_RPATH "${CW_RPATH_PROGRAM}")
endfunction()

# cw_test(<name> SOURCES <files...> [LINKS <targets...>] [LABELS <labels...>])
# One GoogleTest executable per component, staged in the program folder so that
# the program folder it sees is the real one. Every case is its own ctest test.
function(cw_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;LABELS" ${ARGN})
    if(NOT CW_TESTS)
        return()
    endif()
    cw_program(${name} SOURCES ${ARG_SOURCES} LINKS ${ARG_LINKS} cwtestsupport GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CW_PROGRAM_DIR}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# cw_benchmark(<name> SOURCES <files...> [LINKS <targets...>])
function(cw_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    if(NOT CW_BENCHMARKS)
        return()
    endif()
    cw_program(${name} SOURCES ${ARG_SOURCES} LINKS ${ARG_LINKS} benchmark::benchmark)
endfunction()

# cw_fuzzer(<name> SOURCES <files...> [LINKS <targets...>])
function(cw_fuzzer name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    if(NOT CW_FUZZ)
        return()
    endif()
    cw_program(${name} SOURCES ${ARG_SOURCES} LINKS ${ARG_LINKS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# cw_sources(<var> <dir>): every .cpp below <dir>, found again when files come or go.
function(cw_sources var dir)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    set(${var} ${found} PARENT_SCOPE)
endfunction()
