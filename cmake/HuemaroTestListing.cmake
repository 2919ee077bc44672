# huemaro_check_tests_listed(<module folder> ...)
#
# Every source in a module's tests/ and fuzz/ folders is a source of some
# target: a test file that no CMake list names is never built, and its checks
# would silently not run. Call it after the modules are added; configuring
# fails, naming each such file. The folders are globbed again at every build,
# so a file added later fails the next build's configure step.
function(huemaro_collect_target_sources directory out)
  set(collected)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(NOT source OR source MATCHES "^\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE)
      list(APPEND collected ${source})
    endforeach()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    huemaro_collect_target_sources(${subdirectory} below)
    list(APPEND collected ${below})
  endforeach()
  set(${out} ${collected} PARENT_SCOPE)
endfunction()

function(huemaro_check_tests_listed)
  huemaro_collect_target_sources(${CMAKE_SOURCE_DIR} listed)
  set(unlisted)
  foreach(module IN LISTS ARGN)
    file(GLOB_RECURSE candidates LIST_DIRECTORIES false CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${module}/*.cpp ${CMAKE_SOURCE_DIR}/${module}/*.c)
    foreach(candidate IN LISTS candidates)
      cmake_path(RELATIVE_PATH candidate BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE relative)
      if(relative MATCHES "(^|/)(tests|fuzz)/" AND NOT candidate IN_LIST listed)
        list(APPEND unlisted ${relative})
      endif()
    endforeach()
  endforeach()
  if(unlisted)
    list(JOIN unlisted "\n  " names)
    message(FATAL_ERROR "These test sources are named by no CMake list, so they would never be built or run:\n  ${names}\n"
                        "List each in its module's CMakeLists.txt.")
  endif()
endfunction()
