# The helper program that the platform tests (launcher, named locks, registry
# store) start as a process of its own. It sits in the program folder beside
# core_tests, which finds it through GetAppPath.
cw_program(cwplatform_helper FOR_TEST core_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/helpers/PlatformHelper.cpp LINKS baselib)
