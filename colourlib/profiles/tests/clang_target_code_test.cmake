# Compiles sources with clang++, each with the command the build gives it
# (its compile_commands.json) and the fuzzing build's flags: the fuzz targets
# are built with clang, so the library's processor-specific code must compile
# there as it does with GCC. Passes when every source compiles.
#   cmake -DCOMMANDS=<compile_commands.json> "-DFLAGS=<flags>" -P clang_target_code_test.cmake
#         -- <source> ...
find_program(clang clang++ REQUIRED)
file(READ ${COMMANDS} commands)
separate_arguments(extra UNIX_COMMAND "${FLAGS}")
# clang does not know some of GCC's warning options the build passes; debug
# information, which takes half the time, has no part in what compiles.
list(APPEND extra -Wno-unknown-warning-option -g0)

set(sources)
set(listing OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(listing)
    list(APPEND sources ${CMAKE_ARGV${i}})
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(listing ON)
  endif()
endforeach()
if(NOT sources)
  message(FATAL_ERROR "no sources named after --")
endif()

set(failed)
foreach(source IN LISTS sources)
  # The source's entry: the object around its "file" member.
  string(FIND "${commands}" "\"file\": \"${source}\"" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${COMMANDS} has no command for ${source}")
  endif()
  string(SUBSTRING "${commands}" 0 ${at} head)
  string(FIND "${head}" "{" open REVERSE)
  string(SUBSTRING "${commands}" ${open} -1 tail)
  string(FIND "${tail}" "}" close)
  math(EXPR length "${close} + 1")
  string(SUBSTRING "${tail}" 0 ${length} entry)
  string(JSON directory GET "${entry}" directory)
  string(JSON command GET "${entry}" command)
  separate_arguments(arguments UNIX_COMMAND "${command}")

  # The compiler (and any launcher before it) replaced, the object dropped.
  list(GET arguments 0 word)
  while(NOT word MATCHES "^-")
    list(POP_FRONT arguments)
    list(GET arguments 0 word)
  endwhile()
  list(FIND arguments -o object)
  math(EXPR object "${object} + 1")
  list(REMOVE_AT arguments ${object})
  list(INSERT arguments ${object} /dev/null)

  execute_process(COMMAND ${clang} ${arguments} ${extra} WORKING_DIRECTORY ${directory}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    message(STATUS "compiles with clang: ${source}")
  else()
    message("${output}")
    list(APPEND failed ${source})
  endif()
endforeach()
if(failed)
  list(JOIN failed "\n  " names)
  message(FATAL_ERROR "These do not compile with clang:\n  ${names}")
endif()
