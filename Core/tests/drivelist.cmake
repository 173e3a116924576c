# The stand-in local file system of the path-variable tests, in the program
# folder's testplugins/drivelist/ (never File/, which every handler loads);
# the tests copy it into the File/ folder of the program folder they make.
cw_plugin(cwtest_drivelist FOLDER testplugins/drivelist
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/drivelist/DriveListFileSystem.cpp LINKS baselib)
target_include_directories(cwtest_drivelist PRIVATE ${CMAKE_CURRENT_LIST_DIR})
set_target_properties(cwtest_drivelist PROPERTIES OUTPUT_NAME PDriveList BUILD_RPATH "${CW_PROGRAM_DIR}")
add_dependencies(core_tests cwtest_drivelist)
