# Helpers that make every target of the system the same way. A component
# declares its libraries, plug-ins, programs, its one test executable, its
# benchmarks and its fuzz targets with them, and nothing else: each helper
# knows the option that switches its kind of target on (CW_TESTS,
# CW_BENCHMARKS, CW_FUZZ) and does nothing while it is off, so no component
# wraps them in if() blocks of its own.
#
# Options common to the helpers below:
#   INCLUDES <dirs...>      private include folders (a component's own src/
#                           for its tests; never another component's)
#   DEFINITIONS <defs...>   private compile definitions
#   DEPENDS <targets...>    targets to build first (plug-ins and programs that
#                           a test or tool loads or starts at run time)
include_guard(GLOBAL)

# Libraries and programs in the program folder find their neighbours there;
# plug-ins one folder down find them in the folder above. The helpers work the
# run path out from FOLDER; these stay for a target that sets its own.
set(CW_RPATH_PROGRAM "$ORIGIN")
set(CW_RPATH_PLUGIN "$ORIGIN/..")

# The run path of a target in <folder> below the program folder: "$ORIGIN"
# followed by one "/.." per level.
function(cw_rpath_for_folder var folder)
    set(rpath "$ORIGIN")
    if(folder)
        string(REPLACE "/" ";" levels "${folder}")
        foreach(level IN LISTS levels)
            if(level)
                string(APPEND rpath "/..")
            endif()
        endforeach()
    endif()
    set(${var} "${rpath}" PARENT_SCOPE)
endfunction()

# The options every helper takes, applied to target.
function(cw_apply_common target)
    cmake_parse_arguments(ARG "" "" "INCLUDES;DEFINITIONS;DEPENDS" ${ARGN})
    if(ARG_INCLUDES)
        target_include_directories(${target} PRIVATE ${ARG_INCLUDES})
    endif()
    if(ARG_DEFINITIONS)
        target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
    endif()
    if(ARG_DEPENDS)
        add_dependencies(${target} ${ARG_DEPENDS})
    endif()
    set_property(GLOBAL APPEND PROPERTY CW_PCH_TARGETS ${target})
endfunction()

# Whether a target marked FOR_TEST <test> is built: only with the tests.
# It then belongs to that test executable, which depends on it.
macro(cw_skip_unless_testing)
    if(ARG_FOR_TEST AND NOT CW_TESTS)
        return()
    endif()
endmacro()
function(cw_attach_to_test name)
    if(ARG_FOR_TEST)
        add_dependencies(${ARG_FOR_TEST} ${name})
    endif()
endfunction()

# Stages target in <folder> below the program folder (output_property names
# where its kind of file goes), under output_name when one is given, with the
# run path (default: the one that reaches the program folder from there).
function(cw_stage target output_property folder rpath output_name)
    if(NOT rpath)
        cw_rpath_for_folder(rpath "${folder}")
    endif()
    set_target_properties(${target} PROPERTIES
        ${output_property} ${CW_PROGRAM_DIR}/${folder}
        BUILD_RPATH "${rpath}"
        INSTALL_RPATH "${rpath}")
    if(output_name)
        set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output_name})
    endif()
endfunction()

# cw_library(<name> [STATIC|OBJECT|INTERFACE] [TEST_SUPPORT] SOURCES <files...>
#            [PUBLIC_INCLUDE <dirs...>] [LINKS <targets...>] [PRIVATE_LINKS <targets...>]
#            [INCLUDES ...] [DEFINITIONS ...] [DEPENDS ...])
# By default a shared library lib<name>.so in the program folder. STATIC and
# OBJECT build code that only the component's own plug-in, tools and tests
# link; INTERFACE is headers only (PUBLIC_INCLUDE and LINKS, no SOURCES).
# PUBLIC_INCLUDE names a component's include/ folder, never its src/.
# TEST_SUPPORT: code that only tests link, built only with them.
function(cw_library name)
    cmake_parse_arguments(ARG "STATIC;OBJECT;INTERFACE;TEST_SUPPORT" ""
        "SOURCES;PUBLIC_INCLUDE;LINKS;PRIVATE_LINKS;INCLUDES;DEFINITIONS;DEPENDS" ${ARGN})
    if(ARG_TEST_SUPPORT AND NOT CW_TESTS)
        return()
    endif()
    if(ARG_INTERFACE)
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${ARG_PUBLIC_INCLUDE})
        target_link_libraries(${name} INTERFACE ${ARG_LINKS})
        return()
    endif()
    if(ARG_STATIC)
        add_library(${name} STATIC ${ARG_SOURCES})
    elseif(ARG_OBJECT)
        add_library(${name} OBJECT ${ARG_SOURCES})
    else()
        add_library(${name} SHARED ${ARG_SOURCES})
        cw_stage(${name} LIBRARY_OUTPUT_DIRECTORY "" "" "")
    endif()
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_include_directories(${name} PUBLIC ${ARG_PUBLIC_INCLUDE})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
    cw_apply_common(${name} INCLUDES ${ARG_INCLUDES} DEFINITIONS ${ARG_DEFINITIONS} DEPENDS ${ARG_DEPENDS})
endfunction()

# cw_plugin(<name> FOLDER <File|UI|other> SOURCES <files...> [LINKS <targets...>]
#           [OUTPUT_NAME <file name>] [FOR_TEST <test target>]
#           [INCLUDES ...] [DEFINITIONS ...] [DEPENDS ...])
# A plug-in <FOLDER>/<name>.so (or <OUTPUT_NAME>.so), loaded with dlopen by
# absolute path; it finds the libraries of the program folder however deep
# FOLDER lies. FOR_TEST: a plug-in that only that test executable loads.
function(cw_plugin name)
    cmake_parse_arguments(ARG "" "FOLDER;OUTPUT_NAME;FOR_TEST" "SOURCES;LINKS;INCLUDES;DEFINITIONS;DEPENDS" ${ARGN})
    cw_skip_unless_testing()
    add_library(${name} MODULE ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so")
    cw_stage(${name} LIBRARY_OUTPUT_DIRECTORY "${ARG_FOLDER}" "" "${ARG_OUTPUT_NAME}")
    cw_apply_common(${name} INCLUDES ${ARG_INCLUDES} DEFINITIONS ${ARG_DEFINITIONS} DEPENDS ${ARG_DEPENDS})
    cw_attach_to_test(${name})
endfunction()

# cw_program(<name> SOURCES <files...> [LINKS <targets...>]
#            [FOLDER <folder>] [OUTPUT_NAME <file name>] [RPATH <path>] [FOR_TEST <test target>]
#            [INCLUDES ...] [DEFINITIONS ...] [DEPENDS ...])
# A program in the program folder, or in FOLDER below it. RPATH replaces the
# run path (an absolute one for a helper that tests copy elsewhere).
function(cw_program name)
    cmake_parse_arguments(ARG "" "FOLDER;OUTPUT_NAME;RPATH;FOR_TEST" "SOURCES;LINKS;INCLUDES;DEFINITIONS;DEPENDS" ${ARGN})
    cw_skip_unless_testing()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
    cw_stage(${name} RUNTIME_OUTPUT_DIRECTORY "${ARG_FOLDER}" "${ARG_RPATH}" "${ARG_OUTPUT_NAME}")
    cw_apply_common(${name} INCLUDES ${ARG_INCLUDES} DEFINITIONS ${ARG_DEFINITIONS} DEPENDS ${ARG_DEPENDS})
    cw_attach_to_test(${name})
endfunction()

# cw_test(<name> SOURCES <files...> [LINKS <targets...>] [LABELS <labels...>]
#         [SLOW <cases...>] [SERIAL <cases...>] [SCREEN <cases...>] [ALONE <cases...>]
#         [ENVIRONMENTS <NAME=value...>] [INCLUDES ...] [DEFINITIONS ...] [DEPENDS ...])
# One GoogleTest executable per component, staged in the program folder so that
# the program folder it sees is the real one, its sources compiled in batches
# (a unity build: the test sources share most of their headers).
# Each suite is one ctest test ("Suite.*"), its cases run in one process,
# except the cases that SLOW, SERIAL, SCREEN and ALONE name and every case of an
# executable labelled "e2e": those are a ctest test each ("Suite.Case"), so
# that the long ones, which mostly wait for the programs they start, wait
# side by side.
# SLOW names the cases (GoogleTest filter patterns, "Suite.Case" or "Suite.*")
# that wait for seconds by design: they carry the "slow" label as well.
# ENVIRONMENTS runs the whole suite once under each setting given, every case
# named with the setting after it ("Suite.Case[NAME=value]").
# SERIAL names the cases that run alone, for something of the machine that
# other cases use too. (A case that ends, lists or counts processes by name
# needs no SERIAL: it runs in a PID namespace of its own, see
# Core/tests/support/OwnPidNamespace.h.)
# SCREEN names the cases that show windows as a person sees them: they run
# with CW_TEST_SCREEN=1 (the test's environment then starts an X server of
# its own) and carry the "screen" label instead of the executable's labels;
# a pattern named by SLOW as well adds the "slow" label to them.
# ALONE names the cases that check what their process holds from its start
# (a table filled once per process, the first lines of its error log), that
# wait for windows an earlier case of their suite left behind, or that start
# threads which outlive them: each runs in a process of its own.
function(cw_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;LABELS;SLOW;SCREEN;SERIAL;ALONE;ENVIRONMENTS;INCLUDES;DEFINITIONS;DEPENDS" ${ARGN})
    if(NOT CW_TESTS)
        return()
    endif()
    # cwpidns: the cases that end, list or count processes by name run in a
    # PID namespace of their own through it (Core/tests/support/OwnPidNamespace.h).
    cw_program(${name} SOURCES ${ARG_SOURCES} LINKS ${ARG_LINKS} cwtestsupport GTest::gtest GTest::gmock GTest::gtest_main
        INCLUDES ${ARG_INCLUDES} DEFINITIONS ${ARG_DEFINITIONS} DEPENDS ${ARG_DEPENDS} cwpidns)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # In a batch a test file is an included file, and GCC warns of every
    # fixture in its anonymous namespace that a case derives from.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    set(discover_rest cw_discover_suites)
    if("e2e" IN_LIST ARG_LABELS)
        set(discover_rest cw_discover_cases)
    endif()
    if(NOT ARG_ENVIRONMENTS)
        set(ARG_ENVIRONMENTS NONE)
    endif()
    set(apart ${ARG_SLOW} ${ARG_SCREEN} ${ARG_SERIAL} ${ARG_ALONE})
    list(JOIN apart ":" excluded)
    # A pattern both SLOW and SCREEN names a screen case that is slow as well.
    set(screen_labels "screen")
    foreach(pattern IN LISTS ARG_SCREEN)
        if(pattern IN_LIST ARG_SLOW)
            list(REMOVE_ITEM ARG_SLOW "${pattern}")
            set(screen_labels "screen;slow")
        endif()
    endforeach()
    list(JOIN ARG_SLOW ":" slow)
    foreach(environment IN LISTS ARG_ENVIRONMENTS)
        if(NOT apart)
            cmake_language(CALL ${discover_rest} ${name} "*" "${ARG_LABELS}" "${environment}")
            continue()
        endif()
        cmake_language(CALL ${discover_rest} ${name} "-${excluded}" "${ARG_LABELS}" "${environment}")
        if(ARG_SLOW)
            cw_discover_cases(${name} "${slow}" "${ARG_LABELS};slow" "${environment}")
        endif()
        if(ARG_SERIAL)
            list(JOIN ARG_SERIAL ":" serial)
            cw_discover_cases(${name} "${serial}" "${ARG_LABELS}" "${environment}" SERIAL)
        endif()
        if(ARG_ALONE)
            list(JOIN ARG_ALONE ":" alone)
            cw_discover_cases(${name} "${alone}" "${ARG_LABELS}" "${environment}")
        endif()
    endforeach()
    if(ARG_SCREEN)
        list(JOIN ARG_SCREEN ":" screen)
        cw_discover_cases(${name} "${screen}" "${screen_labels}" NONE EXTRA_ENVIRONMENT "CW_TEST_SCREEN=1")
    endif()
endfunction()

# Registers the cases of test executable name that filter selects, each as a
# ctest test with labels, run from the program folder, under environment
# ("NAME=value", or NONE).
# SERIAL makes the cases run alone; EXTRA_ENVIRONMENT is a setting that the
# cases get without a suffix to their names.
function(cw_discover_cases name filter labels environment)
    cmake_parse_arguments(ARG "SERIAL" "EXTRA_ENVIRONMENT" "" ${ARGN})
    set(suffix "")
    set(properties "")
    if(ARG_SERIAL)
        list(APPEND properties RUN_SERIAL TRUE)
    endif()
    # A slow case on a machine of 2 cores that runs 4 cases at once may take
    # a few times what it takes alone.
    if("slow" IN_LIST labels)
        list(APPEND properties TIMEOUT 1500)
    endif()
    if(NOT environment STREQUAL "NONE")
        set(suffix "[${environment}]")
        list(APPEND properties ENVIRONMENT "${environment}")
    elseif(ARG_EXTRA_ENVIRONMENT)
        list(APPEND properties ENVIRONMENT "${ARG_EXTRA_ENVIRONMENT}")
    endif()
    get_property(serial GLOBAL PROPERTY CW_DISCOVERY_COUNT)
    math(EXPR serial "${serial} + 1")
    set_property(GLOBAL PROPERTY CW_DISCOVERY_COUNT ${serial})
    set(cases cw_cases_${serial})
    # NO_PRETTY_VALUES: a named parameter keeps its name alone, without the
    # value comment that discovery would append. Discovery lists the cases
    # when ctest starts: on a loaded machine a sanitized executable may take
    # far longer than the default 5 s for that, and one that times out stops
    # the whole run.
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CW_PROGRAM_DIR}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        NO_PRETTY_VALUES
        TEST_FILTER "${filter}"
        TEST_SUFFIX "${suffix}"
        TEST_LIST ${cases}
        PROPERTIES ${properties})
    if(labels)
        # Discovery hands properties on as separate words, so a second label
        # would be lost: the labels are set once the cases are known.
        set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels_${serial}.cmake")
        file(WRITE "${script}" "foreach(case IN LISTS ${cases})\n"
            "    set_tests_properties(\"\${case}\" PROPERTIES LABELS \"${labels}\")\n"
            "endforeach()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
    endif()
endfunction()

# Registers the suites of test executable name that filter selects, each
# as one ctest test with labels, run from the program folder, under
# environment ("NAME=value", or NONE). The suites are listed when ctest
# starts, as the cases of cw_discover_cases are, and listed again once the
# executable is newer than the list.
set(CW_SUITE_TESTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/SuiteTests.cmake)
function(cw_discover_suites name filter labels environment)
    set(suffix "")
    set(setting "")
    if(NOT environment STREQUAL "NONE")
        set(suffix "[${environment}]")
        set(setting "${environment}")
    endif()
    get_property(serial GLOBAL PROPERTY CW_DISCOVERY_COUNT)
    math(EXPR serial "${serial} + 1")
    set_property(GLOBAL PROPERTY CW_DISCOVERY_COUNT ${serial})
    set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_${serial}.cmake")
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_${serial}_include.cmake")
    # A suite runs many cases: it has longer than the run's time-out per case.
    file(GENERATE OUTPUT "${include_file}" CONTENT
"set(executable [==[$<TARGET_FILE:${name}>]==])
set(list_file [==[${list_file}]==])
if(EXISTS \"\${executable}\")
    if(NOT EXISTS \"\${list_file}\" OR \"\${executable}\" IS_NEWER_THAN \"\${list_file}\"
       OR [==[${CW_SUITE_TESTS_SCRIPT}]==] IS_NEWER_THAN \"\${list_file}\")
        include([==[${CW_SUITE_TESTS_SCRIPT}]==])
        cw_write_suite_tests(\"\${executable}\" [==[${filter}]==] [==[${suffix}]==] [==[${CW_PROGRAM_DIR}]==]
            [==[${labels}]==] [==[${setting}]==] 1800 \"\${list_file}\")
    endif()
    include(\"\${list_file}\")
else()
    add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# cw_benchmark(<name> SOURCES <files...> [LINKS <targets...>]
#              [INCLUDES ...] [DEFINITIONS ...] [DEPENDS ...])
# A Google Benchmark program, or (with NO_LIBRARY) a plain program that a
# benchmark script runs, such as a workload generator.
function(cw_benchmark name)
    cmake_parse_arguments(ARG "NO_LIBRARY" "" "SOURCES;LINKS;INCLUDES;DEFINITIONS;DEPENDS" ${ARGN})
    if(NOT CW_BENCHMARKS)
        return()
    endif()
    set(library benchmark::benchmark)
    if(ARG_NO_LIBRARY)
        set(library)
    endif()
    cw_program(${name} SOURCES ${ARG_SOURCES} LINKS ${ARG_LINKS} ${library}
        INCLUDES ${ARG_INCLUDES} DEFINITIONS ${ARG_DEFINITIONS} DEPENDS ${ARG_DEPENDS})
endfunction()

# cw_fuzzer(<name> SOURCES <files...> [LINKS <targets...>]
#           [INCLUDES ...] [DEFINITIONS ...] [DEPENDS ...])
function(cw_fuzzer name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;INCLUDES;DEFINITIONS;DEPENDS" ${ARGN})
    if(NOT CW_FUZZ)
        return()
    endif()
    cw_program(${name} SOURCES ${ARG_SOURCES} LINKS ${ARG_LINKS}
        INCLUDES ${ARG_INCLUDES} DEFINITIONS ${ARG_DEFINITIONS} DEPENDS ${ARG_DEPENDS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# cw_fuzz_coverage(<target>): code of a library that fuzz targets reach gets
# the fuzzer's coverage marks too, so that it explores the decoders and not
# only the harness. Nothing without CW_FUZZ.
function(cw_fuzz_coverage target)
    if(CW_FUZZ)
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
endfunction()

# cw_sources(<var> <dir> [FLAT]): every .cpp below <dir> (with FLAT only those
# in <dir> itself), found again when files come or go.
function(cw_sources var dir)
    cmake_parse_arguments(ARG "FLAT" "" "" ${ARGN})
    if(ARG_FLAT)
        file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    else()
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    endif()
    set(${var} ${found} PARENT_SCOPE)
endfunction()

# cw_install_program_folder(): `cmake --install` copies the staged program
# folder to <prefix>/lib/cairnstow/, without what only the tests, benchmarks
# and fuzz runs use, and links the programs that are there into <prefix>/bin/.
# Call once, after every component.
function(cw_install_program_folder)
    set(test_only "[^/]*_tests" "[^/]*_benchmarks" "[^/]*_fuzzer" "parchive_[a-z]*_tree" cwfs cwplatform_helper cwpidns
        linkprobe "File/PMemFS[.]so" "File/storage_fake[.]so" tests testplugins backuptest registrytest tracetest)
    set(excluded)
    foreach(pattern IN LISTS test_only)
        list(APPEND excluded REGEX "^${CW_PROGRAM_DIR}/${pattern}$" EXCLUDE)
    endforeach()
    install(DIRECTORY ${CW_PROGRAM_DIR}/ DESTINATION lib/cairnstow USE_SOURCE_PERMISSIONS ${excluded})
    install(CODE [[
        set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
        file(MAKE_DIRECTORY "${root}/bin")
        foreach(program IN ITEMS cwmain cwjob cwplansvc cwtray cwdiscd)
            if(EXISTS "${root}/lib/cairnstow/${program}")
                file(CREATE_LINK "../lib/cairnstow/${program}" "${root}/bin/${program}" SYMBOLIC)
                # Listed in install_manifest.txt, from which an uninstall removes.
                list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/bin/${program}")
            endif()
        endforeach()
    ]])
endfunction()

# Precompiled headers (CW_PCH, GCC only): the Qt headers for the widget
# components and the GoogleTest headers for the tests are compiled once per
# build, by one host target per set of compile flags, and every target of the
# helpers above whose flags match reuses that host's header. GCC takes a
# precompiled header only when the flags that shape it are the same: the
# position-independent code (-fPIC for libraries, plug-ins and anything that
# links Qt, whose usage adds it; -fPIE for the other programs), the Qt and
# GoogleTest definitions, and the sanitizers, which every target shares.
# A target's own definitions are not in the headers and do not matter.
# The hosts are worked out once every component is declared, from what each
# target links (directly or through the libraries it links).
set(CW_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)

# A target that links one of these (itself or through the usage of a library
# it links) compiles with the Qt or the GoogleTest headers.
set(CW_PCH_QT_LINKS Qt6::Widgets)
set(CW_PCH_GTEST_LINKS GTest::gtest GTest::gmock)

# Whether target (or a library it links, through its usage) links one of the
# targets in the list named by links_var; the answer goes to var.
function(cw_pch_links_any var target links_var)
    set(seen "")
    set(pending ${target})
    set(found FALSE)
    while(pending AND NOT found)
        list(POP_FRONT pending current)
        if(current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${current})
        if(current STREQUAL target)
            get_target_property(links ${current} LINK_LIBRARIES)
        else()
            get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
        endif()
        foreach(link IN LISTS links)
            if(link IN_LIST ${links_var})
                set(found TRUE)
            elseif(TARGET ${link})
                get_target_property(imported ${link} IMPORTED)
                if(NOT imported)
                    list(APPEND pending ${link})
                endif()
            endif()
        endforeach()
    endwhile()
    set(${var} ${found} PARENT_SCOPE)
endfunction()

# Declares host, an object library of an empty source that precompiles the
# Qt headers (qt), the GoogleTest headers (gtest) or both, with the flags of
# a program that links neither Qt nor a library (pie) or with those of the
# others.
function(cw_pch_declare_host host qt gtest pie)
    add_library(${host} OBJECT ${CW_PCH_DIR}/Host.cpp)
    set(headers)
    if(qt)
        find_package(Qt6 REQUIRED COMPONENTS Widgets)
        target_link_libraries(${host} PRIVATE ${CW_PCH_QT_LINKS})
        list(APPEND headers ${CW_PCH_DIR}/Qt.h)
    endif()
    if(gtest)
        target_link_libraries(${host} PRIVATE ${CW_PCH_GTEST_LINKS})
        list(APPEND headers ${CW_PCH_DIR}/GoogleTest.h)
    endif()
    if(pie)
        set_target_properties(${host} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
        target_compile_options(${host} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
    else()
        set_target_properties(${host} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    endif()
    foreach(header IN LISTS headers)
        target_precompile_headers(${host} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
    endforeach()
endfunction()

# The host whose header target reuses (declared on first use), or "" when
# none of the precompiled headers is part of target's build.
function(cw_pch_host_for var target)
    cw_pch_links_any(qt ${target} CW_PCH_QT_LINKS)
    cw_pch_links_any(gtest ${target} CW_PCH_GTEST_LINKS)
    set(${var} "" PARENT_SCOPE)
    if(NOT qt AND NOT gtest)
        return()
    endif()
    get_target_property(type ${target} TYPE)
    set(pie FALSE)
    if(type STREQUAL "EXECUTABLE" AND NOT qt)
        set(pie TRUE)
    endif()
    set(host cw_pch)
    foreach(part IN ITEMS qt gtest pie)
        if(${part})
            string(APPEND host _${part})
        endif()
    endforeach()
    if(NOT TARGET ${host})
        cw_pch_declare_host(${host} ${qt} ${gtest} ${pie})
    endif()
    set(${var} ${host} PARENT_SCOPE)
endfunction()

# Gives every target of the helpers the precompiled header of its flags.
# Runs once the whole tree is declared.
function(cw_pch_assign)
    get_property(targets GLOBAL PROPERTY CW_PCH_TARGETS)
    foreach(target IN LISTS targets)
        cw_pch_host_for(host ${target})
        if(host)
            set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${host})
        endif()
    endforeach()
endfunction()

if(CW_PCH AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(STATUS "CW_PCH: precompiled headers are built for GCC only; off for ${CMAKE_CXX_COMPILER_ID}")
    set(CW_PCH OFF)
endif()
if(CW_PCH)
    cmake_language(DEFER CALL cw_pch_assign)
    # ccache caches a compilation that uses a precompiled header only when it
    # may skip the checks that such a header fails: the build sets them for
    # a ccache launcher of its own.
    if(CMAKE_CXX_COMPILER_LAUNCHER)
        list(GET CMAKE_CXX_COMPILER_LAUNCHER 0 launcher)
        get_filename_component(launcher ${launcher} NAME)
        if(launcher STREQUAL "ccache")
            set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
                CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
                ${CMAKE_CXX_COMPILER_LAUNCHER})
        endif()
    endif()
endif()
