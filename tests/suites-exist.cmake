# cmake -DTESTS=<GoogleTest executable> -DSUITES=<suite>,<suite>... -P suites-exist.cmake
# Fails unless the executable has a test in each suite: a selection of tests
# by suite name must not shrink without notice when a suite is renamed.
execute_process(COMMAND ${TESTS} --gtest_list_tests OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TESTS} --gtest_list_tests failed: ${result}")
endif()
string(REPLACE "," ";" suites "${SUITES}")
foreach(suite ${suites})
  string(FIND "\n${listing}" "\n${suite}.\n" at)
  if(at EQUAL -1)
    message(SEND_ERROR "no suite ${suite} in ${TESTS}")
  endif()
endforeach()
