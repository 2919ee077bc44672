# The install layout (GNUInstallDirs, FHS), relative to the install prefix:
#
#   HUEMARO_INSTALL_BINDIR        bin/                    the programs
#   HUEMARO_INSTALL_HELPERDIR     libexec/huemaro/        cvdeviced, cvdevicehost (started by the suite itself)
#   HUEMARO_INSTALL_LIBDIR        lib/huemaro/            libcvdevice.so and the simulation module, private to the suite
#   HUEMARO_INSTALL_PLUGINDIR     lib/huemaro/plugins/    the instrument plug-ins
#   HUEMARO_INSTALL_QMLDIR        share/huemaro/qml/      the QML documents
#   HUEMARO_INSTALL_SIMULATIONDIR share/huemaro/simulations/
#   HUEMARO_INSTALL_TRAYDATADIR   share/huemaro/tray/     the tray agent's Images/ and Profiles/
#
# The build tree mirrors it (build/bin, build/libexec/huemaro, ...), so that one
# rule finds everything in both: a part looks for the others at a fixed path
# relative to its own file (/proc/self/exe, or the library's own path), never
# through a folder compiled in. Those relative paths reach the sources through
# the generated header "huemaro/InstallLayout.h" (target huemaro_install_layout).
#
# huemaro_install_runpath(<target> <install folder>) gives an installed program
# or module a RUNPATH "$ORIGIN/<path to HUEMARO_INSTALL_LIBDIR>".
include(GNUInstallDirs)

set(HUEMARO_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
set(HUEMARO_INSTALL_HELPERDIR ${CMAKE_INSTALL_LIBEXECDIR}/huemaro)
set(HUEMARO_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/huemaro)
set(HUEMARO_INSTALL_PLUGINDIR ${HUEMARO_INSTALL_LIBDIR}/plugins)
set(HUEMARO_INSTALL_QMLDIR ${CMAKE_INSTALL_DATADIR}/huemaro/qml)
set(HUEMARO_INSTALL_SIMULATIONDIR ${CMAKE_INSTALL_DATADIR}/huemaro/simulations)
set(HUEMARO_INSTALL_TRAYDATADIR ${CMAKE_INSTALL_DATADIR}/huemaro/tray)

# Relative paths between the folders hold only when every folder lies under the prefix.
foreach(folder BINDIR HELPERDIR LIBDIR QMLDIR SIMULATIONDIR TRAYDATADIR)
  if(IS_ABSOLUTE "${HUEMARO_INSTALL_${folder}}")
    message(FATAL_ERROR "HUEMARO_INSTALL_${folder} (${HUEMARO_INSTALL_${folder}}) must be relative to the prefix: "
                        "the installed programs find their parts relative to their own location")
  endif()
endforeach()

# The same folders in the build tree.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${HUEMARO_INSTALL_BINDIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${HUEMARO_INSTALL_LIBDIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(HUEMARO_HELPER_DIR ${CMAKE_BINARY_DIR}/${HUEMARO_INSTALL_HELPERDIR})
set(HUEMARO_PLUGIN_DIR ${CMAKE_BINARY_DIR}/${HUEMARO_INSTALL_PLUGINDIR})
set(HUEMARO_QML_DIR ${CMAKE_BINARY_DIR}/${HUEMARO_INSTALL_QMLDIR})
set(HUEMARO_TRAY_DATA_DIR ${CMAKE_BINARY_DIR}/${HUEMARO_INSTALL_TRAYDATADIR})

# huemaro_relative_path(<variable> <from folder> <to folder>): both relative to the prefix.
function(huemaro_relative_path variable from to)
  file(RELATIVE_PATH path /prefix/${from} /prefix/${to})
  string(REGEX REPLACE "/$" "" path "${path}")
  if(path STREQUAL "")
    set(path .)
  endif()
  set(${variable} ${path} PARENT_SCOPE)
endfunction()

huemaro_relative_path(HUEMARO_PROGRAMS_TO_QML ${HUEMARO_INSTALL_BINDIR} ${HUEMARO_INSTALL_QMLDIR})
huemaro_relative_path(HUEMARO_PROGRAMS_TO_TRAY_DATA ${HUEMARO_INSTALL_BINDIR} ${HUEMARO_INSTALL_TRAYDATADIR})
huemaro_relative_path(HUEMARO_LIBRARY_TO_HELPERS ${HUEMARO_INSTALL_LIBDIR} ${HUEMARO_INSTALL_HELPERDIR})
huemaro_relative_path(HUEMARO_HELPERS_TO_PLUGINS ${HUEMARO_INSTALL_HELPERDIR} ${HUEMARO_INSTALL_PLUGINDIR})
huemaro_relative_path(HUEMARO_PROGRAMS_TO_LIBRARY ${HUEMARO_INSTALL_BINDIR} ${HUEMARO_INSTALL_LIBDIR})
huemaro_relative_path(HUEMARO_HELPERS_TO_LIBRARY ${HUEMARO_INSTALL_HELPERDIR} ${HUEMARO_INSTALL_LIBDIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/InstallLayout.h.in ${CMAKE_BINARY_DIR}/generated/huemaro/InstallLayout.h
               @ONLY)
add_library(huemaro_install_layout INTERFACE)
target_include_directories(huemaro_install_layout INTERFACE ${CMAKE_BINARY_DIR}/generated)

function(huemaro_install_runpath target folder)
  huemaro_relative_path(path ${folder} ${HUEMARO_INSTALL_LIBDIR})
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${path}")
  # RUNPATH rather than RPATH: LD_LIBRARY_PATH still comes first.
  target_link_options(${target} PRIVATE -Wl,--enable-new-dtags)
endfunction()
