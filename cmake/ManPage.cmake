# SPDX-License-Identifier: GPL-3.0-or-later
# velistra_man_page(<page>.1 <component>): gzips the page in the build
# folder (as Debian keeps man pages, reproducibly: no name or time in the
# header) and installs it to man1 as part of the install component (the
# package) of its program.
include_guard(GLOBAL)
include(GNUInstallDirs)

function(velistra_man_page page component)
  get_filename_component(name ${page} NAME)
  set(gz ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND sh -c "gzip -9 -n -c \"$0\" > \"$1\"" ${CMAKE_CURRENT_SOURCE_DIR}/${page} ${gz}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${page}
    COMMENT "Gzipping man page ${name}"
    VERBATIM)
  add_custom_target(man-${name} ALL DEPENDS ${gz})
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()
