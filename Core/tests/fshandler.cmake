# The file-system handler's test plug-ins and fake disc host, all in the
# program folder's testplugins/fshandler/, which the tests give a handler of
# their own as its plug-in folder (never File/, which every handler loads).
set(CW_FSHANDLER_TEST_DIR testplugins/fshandler)

# cw_fshandler_probe(<target> <file name> <scheme> [<definitions...>])
function(cw_fshandler_probe target file scheme)
    cw_plugin(${target} FOLDER ${CW_FSHANDLER_TEST_DIR} OUTPUT_NAME ${file} FOR_TEST core_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/fshandler/ProbeFileSystem.cpp LINKS baselib
        INCLUDES ${CMAKE_CURRENT_LIST_DIR}
        DEFINITIONS PROBE_SCHEME="${scheme}" ${ARGN})
endfunction()

cw_fshandler_probe(cwtest_fs_probe PProbe probe)
cw_fshandler_probe(cwtest_fs_remote PRemote remote)
cw_fshandler_probe(cwtest_fs_local PLocalFS file)
cw_fshandler_probe(cwtest_fs_nothing PNothing nothing PROBE_CREATES_NOTHING)

# A plug-in of another interface, which the handler must not map.
cw_plugin(cwtest_fs_other FOLDER ${CW_FSHANDLER_TEST_DIR} OUTPUT_NAME POther FOR_TEST core_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/plugins/TracedPlugin.cpp LINKS baselib
    INCLUDES ${CMAKE_CURRENT_LIST_DIR}/plugins
    DEFINITIONS TEST_PLUGIN_NAME="other")

cw_program(cwtest_fakehost FOLDER ${CW_FSHANDLER_TEST_DIR} OUTPUT_NAME fakehost FOR_TEST core_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fshandler/FakeDiscHost.cpp LINKS baselib)

# The cases that sleep for seconds (the disc host's start pause, the wait for
# a singleton that is never let go), labelled "slow".
cw_test(core_fshandler_slow_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fshandler/FileSystemHandlerSlowTest.cpp
    LINKS baselib LABELS slow
    INCLUDES ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/Core/src
    DEPENDS cwtest_fs_probe cwtest_fs_remote cwtest_fakehost)
