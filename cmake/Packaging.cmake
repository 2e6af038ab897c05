# The Debian package: `cpack -G DEB` in a build folder (build/release) makes
# velistra_<version>_amd64.deb from what `cmake --install` installs, under
# /usr: both programs in /usr/bin, the menu entry, the icon and the gzipped
# man pages. dpkg-shlibdeps (package dpkg-dev) works out the dependencies
# from the libraries the programs link, so they name Debian 12's Qt 6 as the
# build found it and nothing that only building needs.

include(GNUInstallDirs)
# For fleets: a service and a timer that write velistra-report's metrics
# into the node exporter's textfile folder (neither enabled on install), and
# the small script they run. Under the prefix: /usr/lib/systemd/system in
# the package. The units name the programs under /usr, as the package
# installs them.
install(FILES packaging/velistra-report.service packaging/velistra-report.timer
        DESTINATION lib/systemd/system COMPONENT report)
install(PROGRAMS packaging/write-textfile
        DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/velistra-report COMPONENT report)
install(FILES packaging/velistra-report.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME velistra-report COMPONENT report)

set(CPACK_PACKAGE_NAME "velistra")
set(CPACK_PACKAGE_VENDOR "Velistra developers")
set(CPACK_PACKAGE_CONTACT "Velistra developers <velistra@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "processor and memory information, a processor benchmark and a stability test")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velistra developers <velistra@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's faces ("Tahoma", "Arial", "Comic Sans MS", "Terminal"); it
# falls back to other fonts without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, fonts-liberation, fonts-comic-neue, xfonts-base")
# The long description; CPack puts the summary line before it and indents
# it as the control file wants, an empty line becoming " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Velistra Multi Core tells what processor and memory the machine has,
measures how fast the processor works (sixteen single-thread kernels,
eight of them again on worker threads, marks, scores, a total and a
letters-only result code) and checks whether the machine runs stably
under load (cache, RAM and integer stress tests).

The package holds the Qt 6 window, velistra, and velistra-report, which
runs the same measurements without a window and prints them as text,
JSON or metrics for a node exporter's textfile collector.")

include(CPack)
