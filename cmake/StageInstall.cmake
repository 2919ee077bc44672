# cmake -DBUILD_DIR=<build tree> -DDESTDIR=<folder> -DPREFIX=<prefix> -P StageInstall.cmake
# Installs the build tree into an empty DESTDIR: whatever an earlier install
# left there goes first, so that the stage holds exactly what this install puts.
file(REMOVE_RECURSE ${DESTDIR})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${DESTDIR} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "installing ${BUILD_DIR} into ${DESTDIR}${PREFIX} failed (${result})")
endif()
