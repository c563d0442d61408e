# Installing Sparkburn like a Linux desktop program, and its Debian package.
#   cmake --install build/release [--prefix /usr]      (DESTDIR is honoured)
#   cd build/release && cpack -G DEB
include(GNUInstallDirs)

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${packaging_out})

install(TARGETS sparkburn-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# sparkburn-cli's pictures over Qt Gui, which it loads only when a run needs them; a module
# read, not run, so not executable
install(TARGETS sparkburn-cli-pictures LIBRARY DESTINATION ${SPARKBURN_PICTURES_MODULE_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(pages sparkburn-cli.1)
set(programs ${CMAKE_INSTALL_BINDIR}/sparkburn-cli
             ${SPARKBURN_PICTURES_MODULE_DIR}/sparkburn-cli-pictures.so)

# The window program, its menu entry, its icon and what software centres show of it.
if(SPARKBURN_WINDOW)
  install(TARGETS sparkburn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${packaging_dir}/sparkburn.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${packaging_dir}/sparkburn.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  configure_file(${packaging_dir}/org.sparkburn.sparkburn.metainfo.xml.in
                 ${packaging_out}/org.sparkburn.sparkburn.metainfo.xml @ONLY)
  install(FILES ${packaging_out}/org.sparkburn.sparkburn.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  list(APPEND pages sparkburn.1)
  list(APPEND programs ${CMAKE_INSTALL_BINDIR}/sparkburn)
endif()

# A stripped install (cpack, cmake --install --strip) also drops the compiler's notes, as
# Debian's own packages do; the programs never read them. Without objcopy they stay.
foreach(program IN LISTS programs)
  if(NOT CMAKE_OBJCOPY)
    break()
  endif()
  if(IS_ABSOLUTE "${program}")
    set(installed "${program}")
  else()
    set(installed "\${CMAKE_INSTALL_PREFIX}/${program}")
  endif()
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}${installed}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endforeach()

# Manual pages, compressed as Debian keeps them; -n leaves the time out, so a build repeats.
set(manual_pages)
foreach(page IN LISTS pages)
  add_custom_command(OUTPUT ${packaging_out}/${page}.gz
    COMMAND gzip -9n -c ${packaging_dir}/${page} > ${packaging_out}/${page}.gz
    DEPENDS ${packaging_dir}/${page}
    COMMENT "Compressing the manual page ${page}")
  list(APPEND manual_pages ${packaging_out}/${page}.gz)
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${manual_pages})
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${packaging_dir}/sparkburn-cli.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME sparkburn-cli)

# What Debian asks of every package in /usr/share/doc/sparkburn: the machine-readable copyright
# (the licence text itself is the system's /usr/share/common-licenses/GPL-3) and the changelog,
# compressed as the manual pages are. Its newest entry must be this version.
file(STRINGS ${packaging_dir}/changelog newest_entry LIMIT_COUNT 1)
if(NOT newest_entry MATCHES "^sparkburn \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: the newest entry is '${newest_entry}', "
                      "not version ${PROJECT_VERSION}")
endif()
add_custom_command(OUTPUT ${packaging_out}/changelog.gz
  COMMAND gzip -9n -c ${packaging_dir}/changelog > ${packaging_out}/changelog.gz
  DEPENDS ${packaging_dir}/changelog
  COMMENT "Compressing the changelog")
add_custom_target(changelog ALL DEPENDS ${packaging_out}/changelog.gz)
install(FILES ${packaging_dir}/copyright ${packaging_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: its dependencies are computed by dpkg-shlibdeps (package dpkg-dev) from
# the libraries the programs link, never listed by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sparkburn)
set(CPACK_PACKAGE_VENDOR "Sparkburn developers")
set(CPACK_PACKAGE_CONTACT "Sparkburn developers <developers@sparkburn.org>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://sparkburn.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "spark-erosion G-code program from a board picture")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Sparkburn turns a 600 dpi black-and-white picture of a printed-circuit\n\
board into a G-code program for spark erosion: one move, plunge and lift\n\
per spark, with a preview of where the sparks fall. sparkburn-cli does the\n\
same job headless and says what size the board is and how much of its black\n\
area the sparks cover.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# No library asks for it, but with DejaVu Sans alone the window's labels run under their fields.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-dejavu-extra)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
