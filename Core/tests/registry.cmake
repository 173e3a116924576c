# The helper program of the object-registry, settings and path-variable tests.
# A registry is made once per process, so each test copies the helper into a
# program folder of its own (beside the default settings file it needs) and
# runs it there; an absolute run path lets the copy find baselib.
cw_program(cwregistry_helper FOLDER registrytest RPATH ${CW_PROGRAM_DIR} FOR_TEST core_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/helpers/registry/RegistryHelper.cpp LINKS baselib)
