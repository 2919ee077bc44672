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
