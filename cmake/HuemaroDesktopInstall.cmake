# Where the files that fit the suite into a desktop session go, relative to the
# install prefix (GNUInstallDirs):
#
#   HUEMARO_INSTALL_APPLICATIONSDIR share/applications/        desktop entries
#   HUEMARO_INSTALL_AUTOSTARTDIR    etc/xdg/autostart/         the tray agent's autostart entry
#   HUEMARO_INSTALL_ICONDIR         share/icons/hicolor/scalable/apps/
#   HUEMARO_INSTALL_METAINFODIR     share/metainfo/            AppStream metainfo
#   HUEMARO_INSTALL_USERUNITDIR     lib/systemd/user/          the broker's systemd user units
#
# GNUInstallDirs keeps sysconfdir under the prefix: a package for /usr sets
# CMAKE_INSTALL_SYSCONFDIR=/etc, so that sessions find the autostart entry in
# /etc/xdg/autostart.
#
# huemaro_install_configured(<template.in> <destination> [RENAME <name>]) installs
# a file that names installed programs by their absolute paths (desktop entries,
# service units). The template is configured when it is installed, not when the
# tree is configured, so that the paths follow `cmake --install --prefix`. It sees:
#   @HUEMARO_INSTALLED_BINDIR@     <prefix>/<HUEMARO_INSTALL_BINDIR>
#   @HUEMARO_INSTALLED_HELPERDIR@  <prefix>/<HUEMARO_INSTALL_HELPERDIR>
set(HUEMARO_INSTALL_APPLICATIONSDIR ${CMAKE_INSTALL_DATADIR}/applications)
set(HUEMARO_INSTALL_AUTOSTARTDIR ${CMAKE_INSTALL_SYSCONFDIR}/xdg/autostart)
set(HUEMARO_INSTALL_ICONDIR ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
set(HUEMARO_INSTALL_METAINFODIR ${CMAKE_INSTALL_DATADIR}/metainfo)
set(HUEMARO_INSTALL_USERUNITDIR lib/systemd/user)

function(huemaro_install_configured template destination)
  get_filename_component(name ${template} NAME_WLE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/installed/${name})
  install(CODE "
    set(HUEMARO_INSTALLED_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${HUEMARO_INSTALL_BINDIR}\")
    set(HUEMARO_INSTALLED_HELPERDIR \"\${CMAKE_INSTALL_PREFIX}/${HUEMARO_INSTALL_HELPERDIR}\")
    configure_file(\"${template}\" \"${output}\" @ONLY)")
  install(FILES ${output} DESTINATION ${destination} ${ARGN})
endfunction()
