# A plug-in that makes and destroys objects on its side of a library boundary,
# loaded by the lifetime tests from the program folder's "tests" folder.
cw_plugin(ObjectTestPlugin FOLDER tests FOR_TEST core_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/plugins/ObjectTestPlugin.cpp
    LINKS baselib
    INCLUDES ${CMAKE_CURRENT_LIST_DIR})
