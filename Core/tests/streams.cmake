# The in-memory file system, scheme "memfs": a test plug-in File/PMemFS.so
# whose objects share one store per process. Tests only; never installed.
cw_plugin(PMemFS FOLDER File FOR_TEST core_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/memfs/PMemFS.cpp
            ${CMAKE_CURRENT_LIST_DIR}/memfs/MFileSystemMem.cpp
            ${CMAKE_CURRENT_LIST_DIR}/memfs/MFileMem.cpp
            ${CMAKE_CURRENT_LIST_DIR}/memfs/MemStore.cpp
    LINKS baselib)
