# The Debian packages (debian/, make deb): a build for a system-wide install.
#  - The widget keeps its settings in $XDG_CONFIG_HOME/tervalo (default
#    ~/.config/tervalo): beside /usr/bin/tervalo-widget it cannot write.
#  - Two install components, one per package, which debian/rules installs one by
#    one (cmake --install --component): `tervalo` (the widget, its menu entry, icon,
#    AppStream metadata and manual page) and `tervalo-dienst` (the service, its
#    conffile, the mosque folder and the accounts' folder, the back office's
#    program tervalo-beheer in $libexecdir/tervalo (tervalo-dienst --beheer and
#    --gebruikers execute it), the replica's follower, its manual page, the nginx
#    sample). The unit files are debian/tervalo-dienst.service and
#    debian/tervalo-dienst.*.{service,timer}, installed by dh_installsystemd.
# The per-user install rules of make install (CMakeLists.txt) stay as they are;
# the package build does not use them.
if(NOT TERVALO_PAKKET)
  return()
endif()

include(GNUInstallDirs)

target_compile_definitions(tervalo_toestand PRIVATE TERVALO_INSTELLINGEN_XDG)

set(_pakket_bouw ${CMAKE_CURRENT_BINARY_DIR}/pakket)
# The release date of the AppStream metadata: dpkg-buildpackage sets
# SOURCE_DATE_EPOCH to the date of the newest debian/changelog entry.
string(TIMESTAMP TERVALO_RELEASE_DATUM "%Y-%m-%d" UTC)

# ---- tervalo: the widget ------------------------------------------------------
install(TARGETS tervalo-widget RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tervalo)
# The menu entry names /usr/bin/tervalo-widget, written as make install writes its own.
install(CODE "
  set(TERVALO_MENU_IN \"${CMAKE_CURRENT_SOURCE_DIR}/data/tervalo-widget.desktop.in\")
  set(TERVALO_MENU_UIT \"${_pakket_bouw}/tervalo-widget.desktop\")
  include(\"${CMAKE_CURRENT_SOURCE_DIR}/data/menu_item.cmake\")" COMPONENT tervalo)
install(FILES ${_pakket_bouw}/tervalo-widget.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT tervalo)
install(FILES data/tervalo.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT tervalo)
configure_file(data/app.tervalo.Tervalo.metainfo.xml.in ${_pakket_bouw}/app.tervalo.Tervalo.metainfo.xml @ONLY)
install(FILES ${_pakket_bouw}/app.tervalo.Tervalo.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT tervalo)
configure_file(data/man/tervalo-widget.1.in ${_pakket_bouw}/tervalo-widget.1 @ONLY)
install(FILES ${_pakket_bouw}/tervalo-widget.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tervalo)

# ---- tervalo-dienst: the service ------------------------------------------------
if(TARGET tervalo-dienst)
  install(TARGETS tervalo-dienst RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR} COMPONENT tervalo-dienst)
  # Where tervalo-dienst looks for it (TERVALO_BEHEER_MAP, src/dienst/CMakeLists.txt).
  install(TARGETS tervalo-beheer RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tervalo COMPONENT tervalo-dienst)
  # With the prefix /usr these are /etc and /var (GNUInstallDirs).
  install(FILES data/tervalo-dienst.default DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default
    RENAME tervalo-dienst COMPONENT tervalo-dienst)
  install(DIRECTORY DESTINATION ${CMAKE_INSTALL_FULL_LOCALSTATEDIR}/lib/tervalo/moskeeen COMPONENT tervalo-dienst)
  # The back office's accounts file lives here (postinst gives both folders to the user tervalo).
  install(DIRECTORY DESTINATION ${CMAKE_INSTALL_FULL_LOCALSTATEDIR}/lib/tervalo/beheer COMPONENT tervalo-dienst)
  # A replica's follower, run by tervalo-dienst-volg.service.
  install(PROGRAMS data/tervalo-dienst-volg DESTINATION ${CMAKE_INSTALL_PREFIX}/lib/tervalo-dienst
    RENAME volg COMPONENT tervalo-dienst)
  configure_file(data/man/tervalo-dienst.8.in ${_pakket_bouw}/tervalo-dienst.8 @ONLY)
  install(FILES ${_pakket_bouw}/tervalo-dienst.8 DESTINATION ${CMAKE_INSTALL_MANDIR}/man8 COMPONENT tervalo-dienst)
  install(FILES data/nginx-tervalo-dienst.conf
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tervalo-dienst/examples COMPONENT tervalo-dienst)
endif()
