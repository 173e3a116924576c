# Run by ctest before the tests (through a test include file of
# cw_discover_suites in Cairnstow.cmake): lists the GoogleTest suites of a
# test executable that a filter selects and writes one ctest test per suite
# into a file that ctest then includes. The cases of a suite run in one
# process: a sanitized test executable takes a good part of a second to
# start and end, more than most cases take to run.
#
# cw_write_suite_tests(<executable> <filter> <suffix> <working folder>
#                      <labels> <environment> <timeout> <output file>)
# filter is a GoogleTest filter ("*" or "-<patterns>"), suffix is appended to
# every test name, environment is "NAME=value" or empty.
function(cw_write_suite_tests executable filter suffix folder labels environment timeout output)
    execute_process(
        COMMAND "${executable}" --gtest_list_tests "--gtest_filter=${filter}"
        WORKING_DIRECTORY "${folder}"
        TIMEOUT 120
        OUTPUT_VARIABLE listing
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Listing the cases of ${executable} failed (${result}):\n${listing}")
    endif()
    # The excluded patterns of the filter hold for every suite.
    set(excluded "")
    if(filter MATCHES "^-")
        set(excluded "${filter}")
    endif()
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(script "")
    foreach(line IN LISTS lines)
        # A suite line names the suite, a dot, and for a typed suite a
        # comment; case lines are indented; the first line is gtest_main's.
        if(line MATCHES "^  " OR line MATCHES "gtest_main" OR NOT line MATCHES "^([^ #]+)\\.")
            continue()
        endif()
        set(suite "${CMAKE_MATCH_1}")
        if(suite MATCHES "^DISABLED_")
            continue()
        endif()
        set(name "${suite}.*${suffix}")
        string(APPEND script
            "add_test([==[${name}]==] [==[${executable}]==] [==[--gtest_filter=${suite}.*${excluded}]==])\n"
            "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${folder}]==] TIMEOUT ${timeout}")
        if(labels)
            string(APPEND script " LABELS [==[${labels}]==]")
        endif()
        if(environment)
            string(APPEND script " ENVIRONMENT [==[${environment}]==]")
        endif()
        string(APPEND script ")\n")
    endforeach()
    file(WRITE "${output}" "${script}")
endfunction()
