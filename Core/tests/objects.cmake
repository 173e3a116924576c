# A plug-in that makes and destroys objects on its side of a library boundary,
# loaded by the lifetime tests from the program folder's "tests" folder.
cw_plugin(ObjectTestPlugin FOLDER tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/plugins/ObjectTestPlugin.cpp
    LINKS baselib)
target_include_directories(ObjectTestPlugin PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_dependencies(core_tests ObjectTestPlugin)
