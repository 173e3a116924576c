# The helper program of the trace and error-simulation tests. Each test copies
# it into a folder of its own, beside the marker files it needs, so it finds
# baselib through an absolute run path.
cw_program(cwtracetest SOURCES ${CMAKE_CURRENT_LIST_DIR}/helpers/values/TraceHelper.cpp LINKS baselib)
set_target_properties(cwtracetest PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CW_PROGRAM_DIR}/tracetest
    BUILD_RPATH "${CW_PROGRAM_DIR}")
add_dependencies(core_tests cwtracetest)
