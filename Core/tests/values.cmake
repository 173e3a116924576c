# The helper program of the trace and error-simulation tests. Each test copies
# it into a folder of its own, beside the marker files it needs, so it finds
# baselib through an absolute run path.
cw_program(cwtracetest FOLDER tracetest RPATH ${CW_PROGRAM_DIR} FOR_TEST core_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/helpers/values/TraceHelper.cpp LINKS baselib)
