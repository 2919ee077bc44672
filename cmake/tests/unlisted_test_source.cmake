# Configures a small project whose module lists its one test, then plants a
# test file that no list names: the first configure passes, the second fails
# naming the planted file.
#   cmake -DSOURCE_DIR=<the suite's source> -DWORK_DIR=<scratch folder> -P unlisted_test_source.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(WRITE ${WORK_DIR}/project/CMakeLists.txt
     "cmake_minimum_required(VERSION 3.25)\n"
     "project(UnlistedTestSource LANGUAGES NONE)\n"
     "include(${SOURCE_DIR}/cmake/HuemaroTestListing.cmake)\n"
     "add_subdirectory(widget)\n"
     "huemaro_check_tests_listed(widget)\n")
file(WRITE ${WORK_DIR}/project/widget/CMakeLists.txt
     "add_custom_target(widget_tests SOURCES tests/widget_test.cpp tests/widget_testutil.cpp)\n")
file(WRITE ${WORK_DIR}/project/widget/widget.cpp "")
file(WRITE ${WORK_DIR}/project/widget/tests/widget_test.cpp "")
file(WRITE ${WORK_DIR}/project/widget/tests/widget_testutil.cpp "")

function(configure build result_var output_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/project -B ${WORK_DIR}/${build}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

configure(listed result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "a module whose tests are all listed failed to configure:\n${output}")
endif()

file(WRITE ${WORK_DIR}/project/widget/tests/forgotten_test.cpp "")
configure(planted result output)
if(result EQUAL 0)
  message(FATAL_ERROR "configuring passed with widget/tests/forgotten_test.cpp named by no list")
endif()
if(NOT output MATCHES "widget/tests/forgotten_test.cpp" OR output MATCHES "widget_test.cpp")
  message(FATAL_ERROR "the failure does not name exactly the unlisted file:\n${output}")
endif()

# The configured tree of the first run notices the planted file at its next build.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/listed
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0 OR NOT output MATCHES "widget/tests/forgotten_test.cpp")
  message(FATAL_ERROR "the next build of a configured tree did not fail on the planted file:\n${output}")
endif()
