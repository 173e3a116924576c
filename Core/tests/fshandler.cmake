# The file-system handler's test plug-ins and fake disc host, all in the
# program folder's testplugins/fshandler/, which the tests give a handler of
# their own as its plug-in folder (never File/, which every handler loads).
set(CW_FSHANDLER_TEST_DIR testplugins/fshandler)

# cw_fshandler_probe(<target> <file name> <scheme> [<definitions...>])
function(cw_fshandler_probe target file scheme)
    cw_plugin(${target} FOLDER ${CW_FSHANDLER_TEST_DIR}
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/fshandler/ProbeFileSystem.cpp LINKS baselib)
    target_compile_definitions(${target} PRIVATE PROBE_SCHEME="${scheme}" ${ARGN})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${file}
        BUILD_RPATH "$ORIGIN/../.." INSTALL_RPATH "$ORIGIN/../..")
    add_dependencies(core_tests ${target})
endfunction()

cw_fshandler_probe(cwtest_fs_probe PProbe probe)
cw_fshandler_probe(cwtest_fs_remote PRemote remote)
cw_fshandler_probe(cwtest_fs_local PLocalFS file)
cw_fshandler_probe(cwtest_fs_nothing PNothing nothing PROBE_CREATES_NOTHING)

# A plug-in of another interface, which the handler must not map.
cw_plugin(cwtest_fs_other FOLDER ${CW_FSHANDLER_TEST_DIR}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/plugins/TracedPlugin.cpp LINKS baselib)
target_include_directories(cwtest_fs_other PRIVATE ${CMAKE_CURRENT_LIST_DIR}/plugins)
target_compile_definitions(cwtest_fs_other PRIVATE TEST_PLUGIN_NAME="other")
set_target_properties(cwtest_fs_other PROPERTIES OUTPUT_NAME POther
    BUILD_RPATH "$ORIGIN/../.." INSTALL_RPATH "$ORIGIN/../..")
add_dependencies(core_tests cwtest_fs_other)

cw_program(cwtest_fakehost SOURCES ${CMAKE_CURRENT_LIST_DIR}/fshandler/FakeDiscHost.cpp LINKS baselib)
set_target_properties(cwtest_fakehost PROPERTIES OUTPUT_NAME fakehost
    RUNTIME_OUTPUT_DIRECTORY ${CW_PROGRAM_DIR}/${CW_FSHANDLER_TEST_DIR}
    BUILD_RPATH "$ORIGIN/../.." INSTALL_RPATH "$ORIGIN/../..")

# The cases that sleep for seconds (the disc host's start pause, the wait for
# a singleton that is never let go), labelled "slow".
cw_test(core_fshandler_slow_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fshandler/FileSystemHandlerSlowTest.cpp
    LINKS baselib LABELS slow)
target_include_directories(core_fshandler_slow_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/Core/src)
add_dependencies(core_fshandler_slow_tests cwtest_fs_probe cwtest_fs_remote cwtest_fakehost)
