# SPDX-License-Identifier: GPL-3.0-or-later
# velistra_man_page(<page>.1 <component>): fills in the program's version,
# gzips the page in the build folder (as Debian keeps man pages,
# reproducibly: no name or time in the header) and installs it to man1 as part of the install component (the
# package) of its program.
include_guard(GLOBAL)
include(GNUInstallDirs)

function(velistra_man_page page component)
  get_filename_component(name ${page} NAME)
  set(filled ${CMAKE_CURRENT_BINARY_DIR}/${name})
  configure_file(${page} ${filled} @ONLY)
  set(gz ${filled}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND sh -c "gzip -9 -n -c \"$0\" > \"$1\"" ${filled} ${gz}
    DEPENDS ${filled}
    COMMENT "Gzipping man page ${name}"
    VERBATIM)
  add_custom_target(man-${name} ALL DEPENDS ${gz})
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()
