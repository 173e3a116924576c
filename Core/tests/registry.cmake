# The helper program of the object-registry, settings and path-variable tests.
# A registry is made once per process, so each test copies the helper into a
# program folder of its own (beside the default settings file it needs) and
# runs it there; an absolute run path lets the copy find baselib.
cw_program(cwregistry_helper SOURCES ${CMAKE_CURRENT_LIST_DIR}/helpers/registry/RegistryHelper.cpp LINKS baselib)
set_target_properties(cwregistry_helper PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CW_PROGRAM_DIR}/registrytest
    BUILD_RPATH "${CW_PROGRAM_DIR}")
add_dependencies(core_tests cwregistry_helper)
