# huemaro_add_test(<name> SOURCES ... [LIBS ...] [X11] [DBUS] [SLOW] [NO_MAIN] [LABELS ...] [INCLUDES ...]
#                  [DEPENDS targets the test runs] [TIMEOUT s])
# huemaro_add_tests(PREFIX <prefix> FILES <x>_test.cpp ... [any option above])
#
# One test executable, one ctest entry; huemaro_add_tests makes one of each
# <x>_test.cpp, named <prefix><x>_test, with the other options (SOURCES: shared
# helpers) for all of them.
# Every test file is listed by name: a file not listed is not built, and
# configuring fails on it (HuemaroTestListing.cmake).
#
# X11 and DBUS are the only ways to ask for an X server or a bus. Every test runs through cmake/run-test,
# which gives it fresh XDG folders (runtime folder mode 0700) and keeps them in
# build/Testing/Kept/<name> when the test fails; X11 runs it under
# its own Xvfb, DBUS gives it a private bus that it also sees as the system bus.
# SLOW tests carry the label "slow" (end-to-end runs); the rest carry "unit".
find_package(GTest REQUIRED)
enable_testing()

# What every test may include: the waits and the process guard of testsupport/huemaro_test/.
add_library(huemaro_test_support INTERFACE)
target_include_directories(huemaro_test_support INTERFACE ${CMAKE_SOURCE_DIR}/testsupport)

function(huemaro_add_test name)
  cmake_parse_arguments(T "X11;DBUS;SLOW;NO_MAIN" "TIMEOUT" "SOURCES;LIBS;LABELS;INCLUDES;DEPENDS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock huemaro_test_support ${T_LIBS})
  target_include_directories(${name} PRIVATE ${T_INCLUDES})
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  if(NOT T_NO_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE
    HUEMARO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    HUEMARO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

  set(flags)
  if(T_X11)
    list(APPEND flags --x11)
  endif()
  if(T_DBUS)
    list(APPEND flags --dbus)
  endif()
  # A failed test's folder stays under the build tree's Testing folder.
  add_test(NAME ${name}
           COMMAND ${CMAKE_SOURCE_DIR}/cmake/run-test ${flags} --keep-failed ${CMAKE_BINARY_DIR}/Testing/Kept/${name}
                   -- $<TARGET_FILE:${name}>)
  set(labels ${T_LABELS})
  if(T_SLOW)
    list(APPEND labels slow)
  else()
    list(APPEND labels unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(HUEMARO_SANITIZE)
    # Instrumented code runs many times slower; the bound only stops a hung test.
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 10")
    set_tests_properties(${name} PROPERTIES ENVIRONMENT
                         "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan-suppressions.txt:print_suppressions=0")
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT ${T_TIMEOUT})
endfunction()

function(huemaro_add_tests)
  cmake_parse_arguments(G "X11;DBUS;SLOW;NO_MAIN" "PREFIX;TIMEOUT" "FILES;SOURCES;LIBS;LABELS;INCLUDES;DEPENDS" ${ARGN})
  set(forward)
  foreach(option X11 DBUS SLOW NO_MAIN)
    if(G_${option})
      list(APPEND forward ${option})
    endif()
  endforeach()
  foreach(keyword TIMEOUT LIBS LABELS INCLUDES DEPENDS)
    if(G_${keyword})
      list(APPEND forward ${keyword} ${G_${keyword}})
    endif()
  endforeach()
  foreach(file IN LISTS G_FILES)
    get_filename_component(stem ${file} NAME_WE)
    if(NOT stem MATCHES "_test$")
      message(FATAL_ERROR "huemaro_add_tests: ${file} is not named <x>_test.cpp")
    endif()
    huemaro_add_test(${G_PREFIX}${stem} SOURCES ${file} ${G_SOURCES} ${forward})
  endforeach()
endfunction()
