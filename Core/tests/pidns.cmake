# The helper program that runs a test case in a PID namespace of its own
# (support/OwnPidNamespace.h). It sits in the program folder beside every
# test executable, each of which depends on it (cw_test).
cw_program(cwpidns FOR_TEST core_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/helpers/pidns/OwnPidNamespace.cpp)
