# The test plug-ins of the plug-in handler's tests. Each group has a folder of
# its own under testplugins/ of the program folder, never File/ or UI/, whose
# real handlers load every library there.
set(CW_TEST_PLUGIN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/plugins)

# cw_test_plugin(<target> <folder> <file name> <source> [<definitions...>])
# testplugins/<folder>/<file name>.so, built from plugins/<source>.
function(cw_test_plugin target folder file source)
    cw_plugin(${target} FOLDER testplugins/${folder} OUTPUT_NAME ${file} FOR_TEST core_tests
        SOURCES ${CW_TEST_PLUGIN_SOURCES}/${source} LINKS baselib
        INCLUDES ${CW_TEST_PLUGIN_SOURCES}
        DEFINITIONS ${ARGN})
endfunction()

# Working plug-ins: two that a folder load finds, one that only a pattern finds.
cw_test_plugin(cwtest_good_alpha good PAlpha TracedPlugin.cpp TEST_PLUGIN_NAME="Alpha")
cw_test_plugin(cwtest_good_gamma good PGamma TracedPlugin.cpp TEST_PLUGIN_NAME="Gamma")
cw_test_plugin(cwtest_good_other good XOther TracedPlugin.cpp TEST_PLUGIN_NAME="Other")

# A plug-in whose factory is slow to destroy.
cw_test_plugin(cwtest_slow_release slow PSlow TracedPlugin.cpp TEST_PLUGIN_NAME="Slow" TEST_PLUGIN_SLOW_RELEASE)

# A folder whose second library fails.
cw_test_plugin(cwtest_mixed_first mixed PA TracedPlugin.cpp TEST_PLUGIN_NAME="First")
cw_test_plugin(cwtest_mixed_noexport mixed PB NoExportPlugin.cpp)
cw_test_plugin(cwtest_mixed_third mixed PC TracedPlugin.cpp TEST_PLUGIN_NAME="Third")

# One library for each way a plug-in can fail, loaded one at a time by name.
cw_test_plugin(cwtest_failing_noexport failing PNoExport NoExportPlugin.cpp)
cw_test_plugin(cwtest_failing_throws failing PThrows ThrowingPlugin.cpp)
cw_test_plugin(cwtest_failing_foreign failing PForeign ThrowingPlugin.cpp TEST_PLUGIN_FOREIGN)
cw_test_plugin(cwtest_failing_null failing PNull NullPlugin.cpp)
