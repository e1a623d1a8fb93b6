# Runs inside ctest, before the tests: lists the cases of one test program
# and writes one ctest test per gtest suite (Suite.*), run as one process
# with --gtest_filter. A process per case spent more on starting the
# sanitized program and on the leak check at its exit than on most cases.
#
# <properties> is the text of the property names and values every suite's
# test gets, as set_tests_properties takes them; <timeout> bounds the
# listing, in seconds.
function(tm_write_gtest_suites exe work_dir ctest_file timeout properties)
  execute_process(
    COMMAND "${exe}" --gtest_list_tests
    WORKING_DIRECTORY "${work_dir}"
    TIMEOUT ${timeout}
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${exe} failed (${result}):\n${output}${errors}")
  endif()

  # The listing names a suite on a line of its own ("Suite." or
  # "Prefix/Suite/0.  # TypeParam = ..."), then its cases indented below.
  string(REPLACE ";" "\\;" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #]+)\\.( +#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(live_${suite} 0)
    elseif(suite AND line MATCHES "^  ([^ #]+)")
      if(NOT suite MATCHES "^DISABLED_|/DISABLED_" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
        math(EXPR live_${suite} "${live_${suite}} + 1")
      endif()
    endif()
  endforeach()

  set(script "")
  foreach(suite IN LISTS suites)
    set(test "${suite}.*")
    string(APPEND script
      "add_test([==[${test}]==] [==[${exe}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${work_dir}]==]"
      " ${properties})\n")
    # A suite whose cases are all disabled shows as such, not as a pass.
    if(live_${suite} EQUAL 0)
      string(APPEND script "set_tests_properties([==[${test}]==] PROPERTIES DISABLED TRUE)\n")
    endif()
  endforeach()
  file(WRITE "${ctest_file}" "${script}")
endfunction()
