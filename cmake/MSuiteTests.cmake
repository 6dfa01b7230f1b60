# Run by ctest before the tests (a TEST_INCLUDE_FILES script of m_discover_tests): one test per
# suite of the test program, named after the program and the suite ("test_io:MFileTest"; two
# programs may have a suite of one name), running its tests in one process. Under the
# sanitizers a test process costs about half a processor-second to start and end (the globals'
# registration, the leak check), some ten minutes of the stage on two processors were every
# test a process of its own. Inputs: M_TARGET, M_PROGRAM, M_LABELS, M_DIR, M_LIST (the cached
# listing).
if(NOT EXISTS "${M_PROGRAM}")
  add_test("${M_PROGRAM}-NOTFOUND" "${M_PROGRAM}-NOTFOUND")
  return()
endif()
if(NOT EXISTS "${M_LIST}" OR "${M_PROGRAM}" IS_NEWER_THAN "${M_LIST}")
  execute_process(COMMAND "${M_PROGRAM}" --gtest_list_tests WORKING_DIRECTORY "${M_DIR}" TIMEOUT 60
                  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${M_PROGRAM} --gtest_list_tests failed (${result}): ${listing}")
  endif()
  file(WRITE "${M_LIST}" "${listing}")
endif()
file(STRINGS "${M_LIST}" lines)
foreach(line IN LISTS lines)
  # A suite's line starts in the first column ("Name." or "Prefix/Name/0.  # TypeParam = ...").
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    add_test("${M_TARGET}:${suite}" "${M_PROGRAM}" "--gtest_filter=${suite}.*")
    set_tests_properties("${M_TARGET}:${suite}" PROPERTIES LABELS "${M_LABELS}" WORKING_DIRECTORY "${M_DIR}")
  endif()
endforeach()
