# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages: `cpack -G DEB` in a build folder (build/release)
# makes two packages from what `cmake --install` installs, under /usr, one
# per install component:
#
#   velistra-report (component "report"): the program without a window, its
#     man page, bash completion, and the systemd service and timer that
#     write its metrics for a node exporter. No Qt: it installs on a
#     minimal system.
#   velistra (component "window"): the Qt 6 window, its menu entry,
#     AppStream description, icons and man page. It depends on
#     velistra-report of the same version.
#
# Each holds the licence (copyright) and the changelog in
# /usr/share/doc/<package>. dpkg-shlibdeps (package dpkg-dev) works out the
# dependencies from the libraries the programs link, so they name the
# distribution's packages as the build found them and nothing that only
# building needs.
include(GNUInstallDirs)

set(VELISTRA_MAINTAINER "Velistra developers <maintainers@velistra.example>" CACHE STRING
    "Name and mail address of the packages' maintainer")
# The Debian revision: the packages carry a Debian changelog of their own.
set(VELISTRA_DEBIAN_RELEASE "1" CACHE STRING "Debian revision of the packages")

set(components report)
if(VELISTRA_BUILD_APP)
  list(APPEND components window)
endif()

# Copyright and changelog, one copy per package (Debian wants them in the
# package's own doc folder). The changelog is gzipped as the man pages are:
# best compression, no name or time in the header, so builds are
# reproducible.
set(docs ${CMAKE_BINARY_DIR}/packaging)
configure_file(packaging/copyright.in ${docs}/copyright @ONLY)
configure_file(packaging/changelog.in ${docs}/changelog @ONLY)
add_custom_command(OUTPUT ${docs}/changelog.Debian.gz
  COMMAND sh -c "gzip -9 -n -c \"$0\" > \"$1\"" ${docs}/changelog ${docs}/changelog.Debian.gz
  DEPENDS ${docs}/changelog
  COMMENT "Gzipping the Debian changelog"
  VERBATIM)
add_custom_target(debian-changelog ALL DEPENDS ${docs}/changelog.Debian.gz)

set(package_report velistra-report)
set(package_window velistra)
foreach(component IN LISTS components)
  set(doc ${CMAKE_INSTALL_DATADIR}/doc/${package_${component}})
  install(FILES ${docs}/copyright ${docs}/changelog.Debian.gz
          DESTINATION ${doc} COMPONENT ${component})
  # lintian's overrides: the program's own deliberate spellings, with why.
  install(FILES packaging/${package_${component}}.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME ${package_${component}} COMPONENT ${component})
endforeach()

# For fleets: two services and their timers (the benchmark daily, the
# diagnostic weekly) that write velistra-report's metrics
# into the node exporter's textfile folder (neither enabled on install), and
# the small script they run. Under the prefix: /usr/lib/systemd/system in
# the package. The units name the programs under /usr, as the package
# installs them.
install(FILES packaging/velistra-report.service packaging/velistra-report.timer
              packaging/velistra-report-diagnostic.service
              packaging/velistra-report-diagnostic.timer
        DESTINATION lib/systemd/system COMPONENT report)
install(PROGRAMS packaging/write-textfile
        DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/velistra-report COMPONENT report)
# Alerting rules for the fleet's Prometheus server, to name in its rule_files.
install(FILES packaging/prometheus/velistra-rules.yml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/velistra-report/prometheus COMPONENT report)
install(FILES packaging/velistra-report.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME velistra-report COMPONENT report)

set(CPACK_PACKAGE_NAME "velistra")
set(CPACK_PACKAGE_VENDOR "Velistra developers")
set(CPACK_PACKAGE_CONTACT "${VELISTRA_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${components})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELISTRA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VELISTRA_DEBIAN_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SOURCE "velistra")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Directories 0755 and files 0644 or 0755 whatever the umask of the build.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The window's package depends on velistra-report of the same version
# (CPACK_COMPONENT_WINDOW_DEPENDS below).
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_REPORT_PACKAGE_NAME "velistra-report")
set(CPACK_DEBIAN_REPORT_PACKAGE_SECTION "utils")
# The long descriptions: the first line is the summary; CPack indents the
# rest as the control file wants, an empty line becoming " .".
set(CPACK_DEBIAN_REPORT_DESCRIPTION
    "processor benchmark and stability test without a window
velistra-report tells what processor and memory the machine has,
measures how fast the processor works (sixteen single-thread kernels,
eight of them again on worker threads, marks, scores, a total and a
letters-only result code) and checks whether the machine runs stably
under load (cache, RAM and integer stress tests), and prints what it
found as text, JSON or metrics for a node exporter's textfile collector.

It needs no desktop: it serves on servers over SSH, in CI jobs and on
fleets of machines. Systemd services and timers, installed but not
enabled, write its metrics for the node exporter: the benchmark once a
day, a timed stability diagnostic on every processor once a week.
Prometheus alerting rules for both come with it.")

if(VELISTRA_BUILD_APP)
  set(CPACK_COMPONENT_WINDOW_DEPENDS report)
  set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME "velistra")
  set(CPACK_DEBIAN_WINDOW_PACKAGE_SECTION "utils")
  # The window's faces ("Tahoma", "Arial", "Comic Sans MS", "Terminal"); it
  # falls back to other fonts without them.
  set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS
      "fonts-wine, fonts-liberation, fonts-comic-neue, xfonts-base")
  set(CPACK_DEBIAN_WINDOW_DESCRIPTION
      "processor benchmark and stability test in a Qt window
Velistra Multi Core tells what processor and memory the machine has,
measures how fast the processor works (sixteen single-thread kernels,
eight of them again on worker threads, marks, scores, a total and a
letters-only result code) and checks whether the machine runs stably
under load (cache, RAM and integer stress tests).

This package holds the Qt 6 window; velistra-report runs the same
measurements without one.")
endif()

include(CPack)
