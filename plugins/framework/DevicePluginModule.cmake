# huemaro_add_device_plugin(<target> SOURCES ... [LIBS ...] [OUTPUT_NAME <name>]
#                           [PROPERTIES <file>] [FILE_VERSION <text>] [PRODUCT_NAME <text>]
#                           [OUTPUT_DIRECTORY <dir>])
#
# Builds one instrument plug-in: a shared module "<name>.cvdevice" (no "lib" prefix)
# in the plug-in folder (build/lib/huemaro/plugins/) unless OUTPUT_DIRECTORY says
# otherwise. Installing it is the caller's choice (test plug-ins stay in the build). The module links the
# plug-in framework, exports only DevicePluginEntry and DevicePluginCopyDeviceInfo,
# and must define CalvoraDevice::createDevicePlugin. PROPERTIES names the module's
# property file, copied beside the module under the name the device framework looks
# for ("<module file>.json"). FILE_VERSION and PRODUCT_NAME make the module's version record (its service
# version); without them the service version is empty.
# Cached so that plug-in folders outside this one see it when they call the function.
set(HUEMARO_DEVICE_PLUGIN_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "Folder of the device-plugin build helper")

function(huemaro_add_device_plugin target)
  cmake_parse_arguments(P "" "OUTPUT_NAME;PROPERTIES;FILE_VERSION;PRODUCT_NAME;OUTPUT_DIRECTORY"
                        "SOURCES;LIBS" ${ARGN})
  if(NOT P_OUTPUT_NAME)
    set(P_OUTPUT_NAME ${target})
  endif()
  if(NOT P_OUTPUT_DIRECTORY)
    set(P_OUTPUT_DIRECTORY ${HUEMARO_PLUGIN_DIR})
  endif()

  add_library(${target} MODULE ${P_SOURCES}
              ${HUEMARO_DEVICE_PLUGIN_DIR}/exports/DevicePluginExports.cpp)
  target_link_libraries(${target} PRIVATE devplugin_framework ${P_LIBS})
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX ".cvdevice"
    OUTPUT_NAME ${P_OUTPUT_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIRECTORY}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

  if(P_FILE_VERSION OR P_PRODUCT_NAME)
    set(version_source ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.cpp)
    set(DEVICE_PLUGIN_FILE_VERSION "${P_FILE_VERSION}")
    set(DEVICE_PLUGIN_PRODUCT_NAME "${P_PRODUCT_NAME}")
    configure_file(${HUEMARO_DEVICE_PLUGIN_DIR}/exports/DevicePluginVersion.cpp.in
                   ${version_source} @ONLY)
    target_sources(${target} PRIVATE ${version_source})
  endif()

  if(P_PROPERTIES)
    # The device framework reads the properties from "<module file>.json".
    set(property_file ${P_OUTPUT_DIRECTORY}/${P_OUTPUT_NAME}.cvdevice.json)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different
              ${CMAKE_CURRENT_SOURCE_DIR}/${P_PROPERTIES} ${property_file}
      VERBATIM)
  endif()
endfunction()

# How the instrument plug-ins, handheld and chart, build their code and deploy
# their modules.
#
# huemaro_device_plugin_library(<target> SOURCES ... [LIBS ...])
#   Code of instrument plug-ins (a device class, or what several share) as a static
#   library on the plug-in framework, its symbols hidden; the folder's headers
#   are public.
#
# huemaro_deploy_device_plugin(<name> FACTORY <source> DEVICE <library> [FOLDER <folder>])
#   The module "<name>.cvdevice" (target <name>_plugin) with its properties
#   "<name>.cvdevice.json" beside it, in FOLDER below the build tree and the
#   install prefix (the plug-in folder unless given). The SDK and the framework
#   stay inside the module: only the entry points are exported.

function(huemaro_device_plugin_library target)
  cmake_parse_arguments(D "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} STATIC ${D_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC devplugin_framework ${D_LIBS})
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

function(huemaro_deploy_device_plugin name)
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
