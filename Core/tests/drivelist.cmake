# The stand-in local file system of the path-variable tests, in the program
# folder's testplugins/drivelist/ (never File/, which every handler loads);
# the tests copy it into the File/ folder of the program folder they make.
cw_plugin(cwtest_drivelist FOLDER testplugins/drivelist OUTPUT_NAME PDriveList FOR_TEST core_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/drivelist/DriveListFileSystem.cpp LINKS baselib
    INCLUDES ${CMAKE_CURRENT_LIST_DIR})
