# Where the files that fit the suite into a desktop session go, relative to the
# install prefix (GNUInstallDirs):
#
#   HUEMARO_INSTALL_APPLICATIONSDIR share/applications/        desktop entries
#   HUEMARO_INSTALL_ICONDIR         share/icons/hicolor/scalable/apps/
#   HUEMARO_INSTALL_METAINFODIR     share/metainfo/            AppStream metainfo
#   HUEMARO_INSTALL_USERUNITDIR     lib/systemd/user/          the broker's systemd user units
#
# The tray agent's autostart entry goes where sessions look for it: the XDG
# autostart lookup reads $XDG_CONFIG_DIRS (by default only /etc/xdg), so for
# the prefixes /usr and /usr/local it goes to /etc/xdg/autostart; an absolute
# CMAKE_INSTALL_SYSCONFDIR is taken as it is, and any other prefix keeps it
# under <prefix>/etc/xdg/autostart (that prefix's own etc/xdg then belongs in
# XDG_CONFIG_DIRS). The prefix is the one `cmake --install --prefix` gives:
# huemaro_install_autostart(<template.in>) decides when it installs.
#
# huemaro_install_configured(<template.in> <destination> [RENAME <name>]) installs
# a file that names installed programs by their absolute paths (desktop entries,
# service units). The template is configured when it is installed, not when the
# tree is configured, so that the paths follow `cmake --install --prefix`. It sees:
#   @HUEMARO_INSTALLED_BINDIR@     <prefix>/<HUEMARO_INSTALL_BINDIR>
#   @HUEMARO_INSTALLED_HELPERDIR@  <prefix>/<HUEMARO_INSTALL_HELPERDIR>
set(HUEMARO_INSTALL_APPLICATIONSDIR ${CMAKE_INSTALL_DATADIR}/applications)
set(HUEMARO_INSTALL_ICONDIR ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
set(HUEMARO_INSTALL_METAINFODIR ${CMAKE_INSTALL_DATADIR}/metainfo)
set(HUEMARO_INSTALL_USERUNITDIR lib/systemd/user)

# The template configured at install time into build/.../installed/<name>; its path in `output`.
function(huemaro_configure_at_install template output)
  get_filename_component(name ${template} NAME_WLE)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/installed/${name})
  install(CODE "
    set(HUEMARO_INSTALLED_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${HUEMARO_INSTALL_BINDIR}\")
    set(HUEMARO_INSTALLED_HELPERDIR \"\${CMAKE_INSTALL_PREFIX}/${HUEMARO_INSTALL_HELPERDIR}\")
    configure_file(\"${template}\" \"${file}\" @ONLY)")
  set(${output} ${file} PARENT_SCOPE)
endfunction()

function(huemaro_install_configured template destination)
  huemaro_configure_at_install(${template} output)
  install(FILES ${output} DESTINATION ${destination} ${ARGN})
endfunction()

function(huemaro_install_autostart template)
  huemaro_configure_at_install(${template} output)
  # file(INSTALL) puts $DESTDIR before the folder itself.
  install(CODE "
    if(IS_ABSOLUTE \"${CMAKE_INSTALL_SYSCONFDIR}\")
      set(sysconfdir \"${CMAKE_INSTALL_SYSCONFDIR}\")
    elseif(CMAKE_INSTALL_PREFIX MATCHES \"^/usr(/local)?/?$\")
      set(sysconfdir /etc)
    else()
      set(sysconfdir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SYSCONFDIR}\")
    endif()
    file(INSTALL DESTINATION \"\${sysconfdir}/xdg/autostart\" TYPE FILE FILES \"${output}\")")
endfunction()
