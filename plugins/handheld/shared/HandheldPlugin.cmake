# How each handheld instrument's plug-in is built and deployed.
#
# handheld_plugin_library(<target> SOURCES ... [LIBS ...])
#   Code of the plug-ins (a device class, or what they share) as a static
#   library on the plug-in framework, its symbols hidden; the folder's headers
#   are public.
#
# handheld_deploy_plugin(<name> FACTORY <source> DEVICE <library> [FOLDER <folder>])
#   The module "<name>.cvdevice" (target <name>_plugin) with its properties
#   "<name>.cvdevice.json" beside it, in FOLDER below the build tree and the
#   install prefix (the plug-in folder unless given). The SDK and the framework
#   stay inside the module: only the entry points are exported.

function(handheld_plugin_library target)
  cmake_parse_arguments(D "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} STATIC ${D_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC devplugin_framework ${D_LIBS})
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

function(handheld_deploy_plugin name)
  cmake_parse_arguments(P "" "FACTORY;DEVICE;FOLDER" "" ${ARGN})
  if(NOT P_FOLDER)
    set(P_FOLDER ${HUEMARO_INSTALL_PLUGINDIR})
  endif()
  huemaro_add_device_plugin(${name}_plugin
    OUTPUT_NAME ${name}
    OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${P_FOLDER}
    SOURCES ${P_FACTORY}
    LIBS ${P_DEVICE}
    PROPERTIES ${name}.cvdevice.json
    FILE_VERSION "1,0,0,1"
    PRODUCT_NAME "${name}")
  target_link_options(${name}_plugin PRIVATE -Wl,--exclude-libs,ALL)
  huemaro_install_runpath(${name}_plugin ${P_FOLDER})
  install(TARGETS ${name}_plugin LIBRARY DESTINATION ${P_FOLDER})
  install(FILES ${name}.cvdevice.json DESTINATION ${P_FOLDER})
endfunction()
